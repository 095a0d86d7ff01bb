// Every operation of the table, called through its proxy on a simulated host object that answers
// it: the call reaches the right DISPID with the right call kind and arguments, and the result
// comes back converted.
#include "SimHost.h"
#include "hostmodel/HostProxies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using simhost::Host;
using simhost::HostObject;
using simhost::HostValue;

namespace {

// The arguments every call is made with.
struct TestArgs {
    short index = 1;
    const char* text = "alpha";
    IDispatch* object = nullptr;
    const char* section = "Options";
    const char* key = "Detail";
    const char* value = "fallback";
};

HostValue Wrap(const CString& text) {
    return std::string(static_cast<LPCTSTR>(text));
}
HostValue Wrap(short number) {
    return number;
}
HostValue Wrap(BOOL flag) {
    return flag != FALSE;
}
HostValue Wrap(LPDISPATCH object) {
    // The proxy hands over a reference with the object; the test lets go of it at once.
    HostObject* host = dynamic_cast<HostObject*>(object);
    if (object)
        object->Release();
    return host;
}

template <class F>
HostValue Run(F call) {
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
        return {};
    } else {
        return Wrap(call());
    }
}

struct ProxyCall {
    std::string_view proxy;
    std::string_view operation;
    HostValue (*call)(IDispatch* object, const TestArgs& args);
};

#define HOST_ARGS_NONE
#define HOST_ARGS_I2 args.index
#define HOST_ARGS_STR args.text
#define HOST_ARGS_DISP args.object
#define HOST_ARGS_STR3 args.section, args.key, args.value
#define HOST_PROXY(Proxy)
#define HOST_PROXY_END(Proxy)
#define HOST_OP(Proxy, Operation, Call, Dispid, Args, Result)                                                \
    {#Proxy, #Operation, [](IDispatch* object, [[maybe_unused]] const TestArgs& args) {                      \
         Proxy proxy(object, FALSE);                                                                         \
         return Run([&] { return proxy.Operation(HOST_ARGS_##Args); });                                      \
     }},
const ProxyCall kProxyCalls[] = {
#include "hostmodel/HostOperations.def"
};
#undef HOST_OP
#undef HOST_PROXY_END
#undef HOST_PROXY

void PrintTo(const ProxyCall& call, std::ostream* out) {
    *out << call.proxy << "::" << call.operation;
}

std::string TestName(const ::testing::TestParamInfo<ProxyCall>& info) {
    return std::string(info.param.proxy) + "_" + std::string(info.param.operation);
}

std::vector<HostValue> ExpectedArgs(HostArgKind kind, const TestArgs& args) {
    switch (kind) {
    case HostArgKind::kNONE:
        return {};
    case HostArgKind::kI2:
        return {args.index};
    case HostArgKind::kSTR:
        return {std::string(args.text)};
    case HostArgKind::kDISP:
        return {dynamic_cast<HostObject*>(args.object)};
    case HostArgKind::kSTR3:
        return {std::string(args.section), std::string(args.key), std::string(args.value)};
    }
    return {};
}

// Calls the operation through its proxy on an object of a type that answers it, and checks the
// call the host saw and the result that came back.
void CheckCall(const ProxyCall& call, const HostOperation& op, const simhost::HostType& type) {
    SCOPED_TRACE("on an object of the type " + type.name);
    const simhost::OperationSlot& slot = *type.Slot(op.dispid);

    // The subject: an object of that type with a value for the operation where a model gives one,
    // next to a target object named "alpha" (what the arguments look for).
    nlohmann::json subject = {{"id", "subject"}, {"type", type.name}};
    nlohmann::json given;
    if (slot.Storable() && !slot.computed) {
        switch (op.result) {
        case HostResultKind::kSTRING:
            given = "value of " + HostOperationName(op);
            break;
        case HostResultKind::kBOOL:
            given = true;
            break;
        case HostResultKind::kSHORT:
            given = -4242;
            break;
        case HostResultKind::kOBJECT:
            given = slot.strings
                        ? nlohmann::json{{"id", "given"}, {"type", "StringCollection"}, {"items", {"w"}}}
                        : nlohmann::json("target");
            break;
        case HostResultKind::kVOID:
            break;
        }
        // The qualified key: a type may answer the operation's name at another DISPID as well.
        subject[HostOperationName(op)] = given;
    }
    if (type.kind == simhost::ObjectKind::kCollection)
        subject["items"] = {"target"};
    if (type.kind == simhost::ObjectKind::kStringCollection)
        subject["items"] = {"alpha"};
    nlohmann::json model = {
        {"application",
         {{"type", "Application"},
          {"GetCurrentModel",
           {{"id", "model"},
            {"type", "Model"},
            {"GetAllClasses", {subject, {{"id", "target"}, {"type", "Property"}, {"GetName", "alpha"}}}}}}}}};
    auto host = Host::FromText(model.dump(), HostOperationName(op));
    HostObject* object = host->Find("subject");

    TestArgs args;
    args.object = object;
    HostValue result;
    bool thrown = false;
    try {
        result = call.call(object, args);
    } catch (CException* e) {
        char message[256];
        e->GetErrorMessage(message, sizeof message);
        e->Delete();
        thrown = true;
        // Only an operation that the host computes may need more of a model than this.
        EXPECT_NE(slot.computed, nullptr) << HostOperationName(op) << " failed: " << message;
    }

    ASSERT_FALSE(host->Calls().empty());
    const simhost::CallRecord& record = host->Calls().front();
    EXPECT_EQ(record.object, object);
    EXPECT_EQ(record.dispid, op.dispid);
    EXPECT_EQ(record.flags, HostCallFlags(op.call));
    EXPECT_EQ(record.args, ExpectedArgs(op.args, args));
    if (!thrown) {
        EXPECT_EQ(record.hr, S_OK);
        EXPECT_EQ(result, record.result);
        if (!given.is_null()) {
            HostValue expected = op.result == HostResultKind::kSTRING ? HostValue(given.get<std::string>())
                                 : op.result == HostResultKind::kBOOL ? HostValue(true)
                                 : op.result == HostResultKind::kSHORT
                                     ? HostValue(short{-4242})
                                     : HostValue(host->Find(slot.strings ? "given" : "target"));
            EXPECT_EQ(result, expected);
        }
    }
    EXPECT_THAT(host->Problems(), ::testing::IsEmpty());
    EXPECT_THAT(host->Leaks(), ::testing::IsEmpty());
}

class EveryOperation : public ::testing::TestWithParam<ProxyCall> {};

// On an object of every host type that answers the operation: a shared operation (a name, a
// collection's GetAt) is answered by many types, and each must answer it at the row's DISPID.
TEST_P(EveryOperation, ReachesItsDispidWithItsArgumentsAndConvertsTheResult) {
    const ProxyCall& call = GetParam();
    const HostOperation* op = FindHostOperation(call.proxy, call.operation);
    ASSERT_NE(op, nullptr);
    auto table = simhost::HostTypeTable::Standard();
    int answering = 0;
    for (const simhost::HostType& type : table->All()) {
        if (!type.keys.contains(HostOperationName(*op)))
            continue;
        ++answering;
        CheckCall(call, *op, type);
    }
    EXPECT_GT(answering, 0) << "no host type answers " << HostOperationName(*op);
}

INSTANTIATE_TEST_SUITE_P(Table, EveryOperation, ::testing::ValuesIn(kProxyCalls), TestName);

class UnattachedProxy : public ::testing::TestWithParam<ProxyCall> {};

TEST_P(UnattachedProxy, MakesNoCallAndReadsEmpty) {
    const ProxyCall& call = GetParam();
    HostValue result;
    ASSERT_NO_THROW(result = call.call(nullptr, TestArgs{}));
    const HostOperation& op = *FindHostOperation(call.proxy, call.operation);
    switch (op.result) {
    case HostResultKind::kSTRING:
        EXPECT_EQ(result, HostValue(std::string()));
        break;
    case HostResultKind::kOBJECT:
        EXPECT_EQ(result, HostValue(static_cast<HostObject*>(nullptr)));
        break;
    case HostResultKind::kBOOL:
        EXPECT_EQ(result, HostValue(false));
        break;
    case HostResultKind::kSHORT:
        EXPECT_EQ(result, HostValue(short{0}));
        break;
    case HostResultKind::kVOID:
        EXPECT_EQ(result, HostValue());
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UnattachedProxy, ::testing::ValuesIn(kProxyCalls), TestName);

} // namespace
