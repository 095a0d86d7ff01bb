// hostsim publish over copies of the sample model whose names are ones real models hold: names
// with ':', '?', '#', '%', ';', blanks and non-ASCII text, root packages named like URLs or with no
// name, elements named "(" and ")", and notes that link state and activity diagrams. Every site is
// checked as a browser, a web server and the viewer read it.
#include "HostsimTest.h"

#include "testsupport/Programs.h"
#include "testsupport/SiteCheck.h"
#include "testsupport/SourceTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

using testsupport::ReadFile;

// A copy of the sample with each text replaced by its new text, everywhere it stands.
using Replacements = std::vector<std::pair<std::string, std::string>>;

struct Model {
    const char* name;
    Replacements replacements;
    // A text some page of the site must hold (how a link of the model is written).
    std::vector<std::string> written;
    // A package published alone in one more run: links to the pages of the others lead nowhere.
    const char* onePackage = nullptr;
};

const Model kModels[] = {
    {"states and class ids with characters a link must encode",
     {{"\"NSGreen\"", "\"Wait:Timer\""},
      {"\"NSAmber\"", "\"Ready?\""},
      {"\"EWGreen\"", "\"C#Mode\""},
      {"\"EWAmber\"", "\"Pct%41\""},
      {"\"PedestrianCrossing\"", "\"a;b\""},
      {"\"Operating\"", "\"Open Close\""},
      {"\"cls-timing\"", "\"cls:colon\""},
      {"\"cls-lamp\"", "\"Gr\xC3\xBC\xC3\x9F"
                       "e Lamp?\""}},
     {"\"./stawait:timeropen%20close", ",./stainitialwait:timeropen%20close", "ready%3Fopen%20close",
      "c%23mode", "pct%2541", "a%3Bb", "\"./classcls:colon.htm\"", "gr%C3%BC%C3%9Fe%20lamp%3F"}},
    {"root packages named like URLs, and one without a name",
     {{"\"Logical View\"", "\"javascript:(top.document.title='x')+1\""},
      {"\"Use Case View\"", "\"\""},
      {"\"Component View\"", "\"http:\""},
      {"\"Deployment View\"", "\"C:\""}},
     {"\"./javascript:(top.document.title='x')+1/", "\"./http:/", "\"./c:/", "../../_/ucducd-main.htm"}},
    {"elements named \"(\" and \")\"",
     {{"\"NSGreen\"", "\"(\""}, {"\"NSAmber\"", "\")\""}, {"\"Lamp\"", "\"(\""}, {"\"Timing\"", "\")\""}},
     {"\n\\(\n../", "\n\\)\n../"}},
    {"notes that link state and activity diagrams",
     {{"\"GetLinkedDiagram\": \"cd-lamptest\"", "\"GetLinkedDiagram\": \"sd-nsgreen\""},
      {"\"GetLinkedDiagram\": \"ucd-main\"", "\"GetLinkedDiagram\": \"adg-crossing\""},
      {"\"GetLinkedDiagram\": \"cld-control\"", "\"GetLinkedDiagram\": \"sd-junction\""}},
     {"stdsd-nsgreen.htm", "dgmadg-crossing.htm", "stdsd-junction.htm"},
     "Use Case View"},
};

class HostileNames : public hostsimtest::HostsimTest {
protected:
    testsupport::ProgramRun Hostsim(const std::string& arguments) const {
        testsupport::ProgramOptions options;
        options.withErrors = true;
        return HostsimShell(arguments, options);
    }

    // The text of every page of the site, one after the other.
    static std::string AllPages(const fs::path& site) {
        std::string pages;
        for (const auto& entry : fs::recursive_directory_iterator(site)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".htm" || entry.path().filename() == "contents.cnt")
                pages += ReadFile(entry.path());
        }
        return pages;
    }
};

TEST_F(HostileNames, EveryLinkAreaRegionAndRecordLeadsToAWrittenFile) {
    const fs::path models = testsupport::SourceTreeRoot() / "host" / "models";
    const std::string sample = ReadFile(models / "junction.json");
    for (const Model& model : kModels) {
        // The copy lies elsewhere: the sample's document is found where the sample is.
        std::string text = sample;
        for (std::size_t at = text.find("\"GetPath\": \"docs/"); at != std::string::npos;
             at = text.find("\"GetPath\": \"docs/", at + 1))
            text.insert(at + 12, models.string() + "/");
        for (const auto& [from, to] : model.replacements) {
            ASSERT_NE(text.find(from), std::string::npos) << model.name << ": " << from;
            for (std::size_t at = text.find(from); at != std::string::npos;
                 at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        }
        const fs::path file = folder_ / "model.json";
        testsupport::WriteFile(file, text);
        std::vector<std::string> runs = {"--detail basic --diagrams png", "--detail full --diagrams bmp",
                                         "--detail intermediate --diagrams jpeg"};
        if (model.onePackage)
            runs.push_back(std::string("--detail full --diagrams bmp --package '") + model.onePackage + "'");
        for (const std::string& settings : runs) {
            const std::string row = std::string(model.name) + ", " + settings;
            const fs::path site = folder_ / "site";
            fs::remove_all(site);
            const testsupport::ProgramRun run =
                Hostsim("publish '" + file.string() + "' --root '" + (site / "index.html").string() +
                        "' --yes " + settings);
            EXPECT_EQ(run.status, 0) << row << "\n" << run.output;
            const testsupport::SiteCheck check = testsupport::CheckSite(site);
            EXPECT_THAT(check.faults, IsEmpty()) << row;
            if (settings.find("full") != std::string::npos &&
                settings.find("--package") == std::string::npos) {
                const std::string pages = AllPages(site);
                for (const std::string& written : model.written)
                    EXPECT_THAT(pages, HasSubstr(written)) << row;
            }
        }
    }
}

} // namespace
