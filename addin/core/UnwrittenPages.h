// Links that would lead nowhere: a page the run linked but never wrote. A model may list an element
// where the run does not write its page (a transition among a state's sub-states, a class among a
// view's points) while a diagram or a relation still names it; at the run's end each such page is
// told as an error of the run, and every link to it is taken out of the pages and contents files
// the run wrote, so that each link the site keeps leads to a page of this run.
#pragma once

#include "afx/afx.h"

#include <set>
#include <string>
#include <string_view>

class RunContext;

// Tells each page the run linked and never wrote (WrittenFiles::UnwrittenPages), once: the element
// whose page it is, by its name and kind where the run knows them (its page path otherwise), and
// the file that linked it first; each is an error of the run. Then takes the links to those pages
// out of the files the run wrote itself: a link keeps its text, an image-map area and an applet's
// region go, a contents record keeps its label without the page.
void TakeOutLinksToUnwrittenPages(RunContext& run);

// The page's text without its links to the site paths given (the page lies in the site folder
// `folder`, '/'-terminated or empty); changed tells whether it took any out.
std::string WithoutLinksTo(const std::string& page, const std::string& folder,
                           const std::set<std::string>& pages, bool& changed);

// The site path, lower case, that an href in a file of the site folder `folder` leads to, as a web
// server reads it (escapes decoded, "." and ".." levels followed); empty for a URL, an absolute
// path or a path that leaves the site.
std::string SitePathOfHref(std::string_view href, const std::string& folder);
