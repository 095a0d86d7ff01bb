// What the publisher kinds share: the element held as a proxy of the kind's host interface, and
// the way each kind finds its name, unique name, folder, file base and publish state.
#pragma once

#include "core/ElementPublisher.h"
#include "core/HostObjects.h"

// How a package kind walks up its parents to build its folder.
struct PackageWalk {
    LPCTSTR prefix;                             // file-base prefix, also the prefix of folder levels
    BOOL (*isTop)(LPDISPATCH package);          // the walk ends at this package
    LPDISPATCH (*parentOf)(LPDISPATCH package); // a counted reference, or null
};

class KindPublisherBase : public ElementPublisher {
protected:
    explicit KindPublisherBase(LPDISPATCH element) : ElementPublisher(element) {}

    // A package kind: folder and state of the run's publisher of the same unique name, or the
    // folder from the walk up its parents (and the state Unselected).
    void InitPackage(const PackageWalk& walk);

    // An element kind: it lives in the folder of the package that packageOf gives (a counted
    // reference) and takes that package's publish state. A package the run publishes lives where
    // the run's publisher of it lives, so that publisher is taken without making another.
    template <class PackagePublisher>
    void InitElement(LPDISPATCH (*packageOf)(LPDISPATCH element), LPCTSTR prefix) {
        ReadNames();
        const HostRef package(packageOf(m_element));
        if (package) {
            if (const ElementPublisher* mapped = RunPublisherOf(package.get())) {
                TakePlaceOf(*mapped);
            } else {
                const PackagePublisher owner(package.get());
                TakePlaceOf(owner);
            }
        }
        SetFileBase(prefix);
    }

private:
    // The run's publisher of the package by its unique name, or null.
    const ElementPublisher* RunPublisherOf(LPDISPATCH package) const;
};

template <class Proxy>
class KindPublisher : public KindPublisherBase {
public:
    ~KindPublisher() override { m_proxy.DetachDispatch(); }

protected:
    explicit KindPublisher(LPDISPATCH element) : KindPublisherBase(element) {
        m_proxy.AttachDispatch(element, FALSE);
    }

    Proxy m_proxy; // borrows the element; the base holds its reference
};
