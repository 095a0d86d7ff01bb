// Publishers of the element kinds, made by kind or by the host type name of an element.
//
// The kinds live in publishers/, which builds on the core and the section writers. The core and the
// section writers make publishers only through these functions, so that nothing below publishers/
// depends on it. The one factory (publishers/PublisherKinds.h) is installed when the add-in is
// loaded, and by every test program that makes publishers.
#pragma once

#include "afx/afx.h"

#include <memory>

class ElementPublisher;

enum class PublisherKind {
    Model,
    LogicalPackage,
    ComponentPackage,
    DeploymentPackage,
    Class,
    Capsule,
    Protocol,
    UseCase,
    AnalysisStateMachine,
    Component,
    Processor,
    Device,
    ComponentInstance,
};

class PublisherFactory {
public:
    // A publisher of the kind on the element, which must not be null.
    virtual std::unique_ptr<ElementPublisher> Make(PublisherKind kind, LPDISPATCH element) const = 0;
    // A publisher of the kind whose pages an element of the host type has ("Class",
    // "LogicalPackage", as ModelElementProxy::GetTypeName gives it), or null for a type without
    // pages of its own.
    virtual std::unique_ptr<ElementPublisher> MakeOfType(const CString& typeName,
                                                         LPDISPATCH element) const = 0;

protected:
    ~PublisherFactory() = default;
};

// Makes the given factory the one that the functions below use.
void SetPublisherFactory(const PublisherFactory* factory);

// Through the installed factory; without one, a std::logic_error.
std::unique_ptr<ElementPublisher> MakePublisher(PublisherKind kind, LPDISPATCH element);
std::unique_ptr<ElementPublisher> MakePublisherOfType(const CString& typeName, LPDISPATCH element);
