// The table of component dependencies that component and component package pages show, and the
// pages of the dependencies it links.
#pragma once

#include "afx/afx.h"
#include "core/HostObjects.h"

#include <deque>
#include <set>
#include <string>

class CPageFile;
class ElementPublisher;

// The component dependency pages written in one package's run, so that each is written once however
// many of the package's tables and diagrams link it.
class DependencyPages {
public:
    // Writes the dependency's page (ElementPublisher::WriteComponentDependencyPage) unless it is
    // written already.
    void Write(const ElementPublisher& writer, LPDISPATCH dependency);

private:
    std::set<std::string> m_written; // unique names
};

// Under the title, a row "Client | Name | Supplier" per dependency whose two ends are components,
// component packages or classes: the ends linked as elements, the name linked to the dependency's
// page, which is written (through pages, when given) wherever the row links it. Nothing at all for
// no dependencies.
void WriteComponentDependencyTable(const ElementPublisher& writer, CPageFile& file,
                                   const std::deque<HostRef>& dependencies, const CString& title,
                                   DependencyPages* pages);
