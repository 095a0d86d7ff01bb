// Links that would lead nowhere: a page the run linked but never wrote. A model may list an element
// where the run does not write its page (a transition among a state's sub-states, a class among a
// view's points) while a diagram or a relation still names it; at the run's end every link to such a
// page is taken out of the pages and contents files the run wrote, so that each link the site keeps
// leads to a page of it.
#pragma once

#include "afx/afx.h"

#include <set>
#include <string>

class SiteMap;

// Takes the links to the pages the site map saw linked and not written out of the files the run
// wrote into the output folder: a link keeps its text, an image-map area and an applet's region
// go, a contents record keeps its label without the page.
void TakeOutLinksToUnwrittenPages(const CString& outputFolder, const SiteMap& site);

// The page's text without its links to the site paths given (the page lies in the site folder
// `folder`, '/'-terminated or empty); changed tells whether it took any out.
std::string WithoutLinksTo(const std::string& page, const std::string& folder,
                           const std::set<std::string>& pages, bool& changed);
