// The "Property Settings" section of element pages: the element's property settings of the tools
// declared for its language or for all elements, one table per tool in the order of the tool names.
#include "core/ElementPublisher.h"

#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/ModelCaches.h"
#include "resources/ResourceIds.h"

#include <map>
#include <utility>
#include <vector>

int ElementPublisher::WritePropertySettings(CPageFile& file, LPCTSTR language, LPDISPATCH element,
                                            BOOL withHeading) {
    if (element == nullptr)
        return 1;
    // Tool name to the names and values of its settings, in the host's order.
    std::map<CString, std::vector<std::pair<CString, CString>>> shown;
    const HostRef properties(Ask<ElementProxy>(element, &ElementProxy::GetProperties));
    ForEachElement<PropertyCollectionProxy>(properties.get(), [&](LPDISPATCH property) {
        PropertyProxy setting;
        setting.AttachDispatch(property, FALSE);
        const CString tool = MapToolName(setting.GetToolName());
        CString key = language ? FilterLanguageTool(MapToolName(language), tool) : CString();
        if (key.IsEmpty())
            key = FilterCommonTool(tool);
        if (!key.IsEmpty())
            shown[key].emplace_back(setting.GetName(), setting.GetValue());
    });
    if (withHeading) {
        if (shown.empty())
            return 1;
        WriteLine(file, HeadingParagraph(LoadResString(IDS_PROPERTY_SETTINGS)));
    }
    const auto cells = [](const std::pair<CString, CString>& setting) {
        return ValueCell(BoldText(EscapeHtml(setting.first))) + ValueCell(EscapeHtml(setting.second));
    };
    for (const auto& [tool, settings] : shown) {
        WriteLine(file, SmallBoldText(EscapeHtml(tool)));
        WriteLine(file, TableOpen());
        for (std::size_t i = 0; i < settings.size(); i += 2) {
            const CString second =
                i + 1 < settings.size() ? cells(settings[i + 1]) : EmptyCell() + EmptyCell();
            WriteLine(file, WrapRow(cells(settings[i]) + second));
        }
        WriteLine(file, TableClose());
    }
    return 1;
}
