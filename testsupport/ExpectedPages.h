// The pages a publish run must write for a model, told from the model file alone, and a written
// site matched against them.
//
// The pages are those of the elements in the lists a run walks for pages, at the run's settings:
// from the model's four root packages down their sub-packages (a package listed again is left
// out there, one the host has not loaded has no pages, its sub-packages still count), for every
// loaded package its page; a logical package's use cases, classes, capsules and protocols (a
// protocol's in and out signals with them); a component package's components; a deployment
// package's processors (with the component instances each lists) and devices. With pictures
// (diagrams other than none) also: the class, use-case, component and deployment diagrams those
// packages list; the state diagram of each of those classifiers' state machines and a page for
// every state, initial, junction, choice and final point the machine lists; the collaboration
// diagrams of the collaborations the logical packages, classes, capsules and use cases list and a
// capsule structure's diagram; and for every interaction that one of those collaborations, a
// capsule structure with a diagram or a protocol lists and that has a sequence diagram: that diagram,
// a page for each of its messages and instances (the environment too). Only elements of the type a
// list is for count; an element listed twice has one page. Other pages (attributes, operations,
// relations, roles, ports, transitions, analysis models) are not told.
//
// A site's page shows its element in its heading, the first bold paragraph of the page skeleton:
// the kind word or the stereotype, the name ("Not Named" when empty) and, for classifiers, the
// language in braces ("Class Lamp {C++}"); "Class Diagram: Control / Overview" for a diagram; a
// state's name alone; a message's name after its kind. Pages are matched to headings as the site's
// character set shows the names, one page to each expected page (twins by kind and name need a
// page each), not by their paths, which the site map makes of hostile names. A NUL in a name
// stands for any few characters there.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ExpectedPage {
    enum class Heading {
        Titled,  // a kind word or stereotype, then the name and maybe more: "Class Lamp {C++}"
        Diagram, // a kind of diagram, its owner's name and its own: "Class Diagram: Control / Main"
        Plain,   // the name alone: a state
        Message, // any kind words, then the name: "Asynchronous Send Message setColour"
    };
    Heading heading = Heading::Titled;
    std::vector<std::string> words; // the kind words and stereotypes the heading may begin with
    std::string type;               // the element's host type
    std::string name;               // as the model gives it (UTF-8)
    std::string id;                 // its id in the model file; empty when it has none
    bool recorded = false;          // a record of a contents file names it, by its name
    bool withPicture = false;       // a diagram page, which shows the diagram's picture
};

// An element that a diagram the run writes shows, linked to its page (an interaction's instance
// on its sequence diagram; a class, capsule, protocol or use case of a package the run publishes
// on a class diagram), that stands in no list the run walks for pages: the run links a page it does
// not write.
struct LinkedElement {
    std::string type;
    std::string name;
    std::string id;
    std::string diagram; // the diagram's name
};

struct ModelPages {
    std::vector<ExpectedPage> pages;
    std::vector<LinkedElement> linkedUnlisted;
    // The lists the run reads on its walk: (the id of the element that holds the list, the key).
    std::set<std::pair<std::string, std::string>> readLists;
};

// The pages of the model file's text, with pictures or without (the level of detail changes none of
// the pages told here). Throws on a text that is not JSON.
ModelPages PagesOfModel(const std::string& modelText, bool pictures);

// A page of the site matched to an expected page.
struct MatchedPage {
    const ExpectedPage* expected = nullptr;
    std::string path; // in the site
};

struct PageMatch {
    std::vector<MatchedPage> matched;
    std::vector<const ExpectedPage*> missing;        // no page of the site shows them
    std::vector<const ExpectedPage*> missingRecords; // recorded kinds no contents record names
};

// The site's pages matched to the expected ones by their headings, read in the character set the
// site's pages declare; and the labels of its contents records against the names of the kinds that
// have records. The files `leftOver` names (by their paths in the site: what an earlier run left
// and this one did not write) are no part of the site.
PageMatch MatchPages(const ModelPages& pages, const std::filesystem::path& site,
                     const std::function<bool(const std::string&)>& leftOver = {});

// An expected page as a fault names it: "the Class \"Lamp\" (cls-lamp)".
std::string Described(const ExpectedPage& page);

} // namespace testsupport
