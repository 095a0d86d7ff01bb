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
    ForEachElement(ReadList<&ElementProxy::GetProperties>(element), [&](LPDISPATCH property) {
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
    for (const auto& [tool, settings] : shown) {
        WriteLine(file, SmallBoldText(EscapeHtml(tool)));
        // Two settings to a row: the name in bold, then the value.
        CStringList cells;
        for (const auto& [name, value] : settings) {
            cells.AddTail(ValueCell(BoldText(EscapeHtml(name))));
            cells.AddTail(ValueCell(EscapeHtml(value)));
        }
        WriteCellTable(file, cells, 4, TRUE);
    }
    return 1;
}
