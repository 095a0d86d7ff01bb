#include "core/HostCollections.h"

#include "SimHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A collection of the largest size the host can count is walked to its end, once per element.
TEST(ForEachElement, WalksACollectionOfTheLargestCountOnce) {
    constexpr int kLargest = 32767;
    std::string classes;
    for (int i = 1; i <= kLargest; ++i)
        classes += (i > 1 ? ",{\"type\": \"Class\", \"GetName\": \"c" : "{\"type\": \"Class\", \"GetName\": \"c") +
                   std::to_string(i) + "\"}";
    auto host = simhost::Host::FromText(R"({"application": {"type": "Application", "GetCurrentModel":
        {"id": "model", "type": "Model", "GetAllClasses": [)" + classes + "]}}}");
    const HostRef model(Ask<ApplicationProxy>(host->Application(), &ApplicationProxy::GetCurrentModel));
    const HostRef all(Ask<ModelProxy>(model.get(), &ModelProxy::GetAllClasses));
    int calls = 0;
    CString last;
    ForEachElement<ClassCollectionProxy>(all.get(), [&](LPDISPATCH element) {
        ++calls;
        last = Ask<ModelElementProxy>(element, &ModelElementProxy::GetName);
    });
    EXPECT_EQ(calls, kLargest);
    EXPECT_EQ(last, "c32767");
}

} // namespace
