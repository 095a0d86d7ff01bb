// Links that would lead nowhere: a page the run linked but never wrote. A model may list an element
// where the run does not write its page (a transition among a state's sub-states, a class among a
// view's points) while a diagram or a relation still names it, and a run that stops (a file that
// cannot be written, Cancel, No to a question, a host error) leaves the pages it had not reached
// yet. At the run's end, however it ended, every link to such a page is taken out of the pages and
// contents files the run wrote, so that each link the site keeps leads to a page of this run: none
// to a page an earlier run left in the folder, none through something the user put at the page's
// place (a symbolic link out of the site), which the run leaves as it is. A run that went to its
// end tells each such page as an error of the run.
#pragma once

#include "afx/afx.h"

#include <set>
#include <string>
#include <string_view>

class RunContext;

// Takes the links to the pages the run linked and never wrote (WrittenFiles::UnwrittenPages) out of
// the files the run wrote itself: a link keeps its text, an image-map area and an applet's region
// go, a contents record keeps its label without the page. With tellEach (a run that went to its
// end), first tells each such page, once: the element whose page it is, by its name and kind where
// the run knows them (its page path otherwise), and the file that linked it first; each is an
// error of the run. A run that stopped has told why, and the stop is the reason: it tells none.
void TakeOutLinksToUnwrittenPages(RunContext& run, bool tellEach);

// The page's text without its links to the site paths given (the page lies in the site folder
// `folder`, '/'-terminated or empty); changed tells whether it took any out.
std::string WithoutLinksTo(const std::string& page, const std::string& folder,
                           const std::set<std::string>& pages, bool& changed);

// The site path, lower case, that an href in a file of the site folder `folder` leads to, as a web
// server reads it (escapes decoded, "." and ".." levels followed); empty for a URL, an absolute
// path or a path that leaves the site.
std::string SitePathOfHref(std::string_view href, const std::string& folder);
