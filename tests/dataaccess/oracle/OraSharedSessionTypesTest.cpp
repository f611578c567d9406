// Named types of a session another connection object shares (AssignConnect, or an adopted
// service context): the sharing connection lets go of the session without touching the types,
// which belong to the session's owner. That owner's values, record sets and workers go on
// using them, and a disconnect of the sharer waits for none of the owner's workers.
#include "OCIDoubleSupport.h"

#include "dataaccess/oracle/OraObjects.h"

#include <functional>

namespace {

using TSharingConnectionPtr = std::unique_ptr<TOCIConnection, TFreeDeleter>;

class OraSharedSessionTypesTest : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        InitDouble(10, 2, 0, 1);
        owner.reset(new TOCIConnection());
        owner->SetUsername(u"SCOTT");
        owner->SetPassword(u"tiger");
        owner->SetServer(u"srv");
        owner->Connect(String());
    }
    void TearDown() override {
        values.clear();
        types.clear();
        sharer.reset();
        if (owner) owner->Disconnect();
        owner.reset();
        TOCIDouble::Instance().Reset();
        FreeOCILibrary();
        OraClientTest::TearDown();
    }

    TSharingConnectionPtr owner;
    TSharingConnectionPtr sharer;
    std::vector<TValuePtr<TOraType>> types;
    std::vector<TValuePtr<TOraObject>> values;
};

TEST_F(OraSharedSessionTypesTest, TheSharerLettingGoLeavesTheOwnersTypes) {
    const struct {
        const char* name;
        std::function<void(TOCIConnection* Sharer, TOCIConnection* Owner)> share;
        std::function<void(TOCIConnection* Sharer)> letGo;
    } cases[] = {
        {"assigned the owner's session, then disconnected",
         [](TOCIConnection* s, TOCIConnection* o) { s->AssignConnect(o); }, [](TOCIConnection* s) { s->Disconnect(); }},
        {"given the owner's service context, then disconnected",
         [](TOCIConnection* s, TOCIConnection* o) { s->SetSvcCtx(o->GetSvcCtx()); },
         [](TOCIConnection* s) { s->Disconnect(); }},
        {"given the owner's service context, then none",
         [](TOCIConnection* s, TOCIConnection* o) { s->SetSvcCtx(o->GetSvcCtx()); },
         [](TOCIConnection* s) { s->SetSvcCtx(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        values.clear();
        types.clear();
        const pOCISvcCtx svc = owner->GetSvcCtx();
        types.emplace_back(new TOraType(owner.get(), u"PERSON_T"));
        TOraType* person = types.back().get();
        const Integer attributes = person->AttributeCount();
        ASSERT_GT(attributes, 0);
        values.emplace_back(new TOraObject(person));
        TOraObject* value = values.back().get();
        value->AllocObject();

        sharer.reset(new TOCIConnection());
        sharer->SetOCICallStyle(OCI80);
        c.share(sharer.get(), owner.get());
        c.letGo(sharer.get());
        sharer.reset();

        EXPECT_TRUE(owner->GetConnected());
        EXPECT_TRUE(person->Valid());
        EXPECT_EQ(person->AttributeCount(), attributes);
        EXPECT_EQ(TValuePtr<TOraType>(TObjectTypes::Instance()->FindType(svc, u"PERSON_T")).get(), person);
        // The owner's value goes on reading and writing through its type.
        EXPECT_NO_THROW(value->SetAttrAsInteger(u"CODE", 12345));
        EXPECT_NO_THROW(EXPECT_EQ(value->AttrAsInteger(u"CODE"), 12345));
    }
}

}  // namespace
