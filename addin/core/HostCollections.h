// Walking the host's collections.
#pragma once

#include "core/HostObjects.h"
#include "hostmodel/HostProxies.h"

// Calls each(element) for every element of a collection, index 1 to its count, in collection order;
// Collection is the collection's proxy (its GetAt). Each element is released after its call. A null
// collection has no elements.
template <class Collection, class Each>
void ForEachElement(LPDISPATCH collection, Each each) {
    Collection items;
    items.AttachDispatch(collection, FALSE);
    CollectionProxy counter;
    counter.AttachDispatch(collection, FALSE);
    const short count = counter.Count();
    for (int index = 1; index <= count; ++index) {
        const HostRef element(items.GetAt(static_cast<short>(index)));
        each(element.get());
    }
}

// The same for a string collection.
template <class Each>
void ForEachString(LPDISPATCH collection, Each each) {
    StringCollectionProxy texts;
    texts.AttachDispatch(collection, FALSE);
    const short count = texts.Count();
    for (int index = 1; index <= count; ++index)
        each(texts.GetAt(static_cast<short>(index)));
}
