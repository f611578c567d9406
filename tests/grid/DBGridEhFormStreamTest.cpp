// A form stream holding data grids that breaks off part-way: what the read made goes again,
// each component once, whatever controls it had placed inside one another.
#include "grid/DBGridEh.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"

#include <gtest/gtest.h>

namespace {

TEST(DBGridEhFormStreamTest, AStreamCutInsideAGridHoldingAnotherReleasesEachOnce) {
    TMemoryStream stream;
    {
        TForm written(nullptr);
        written.SetName(u"GridForm");
        auto* outer = new TDBGridEh(&written);
        outer->SetName(u"Outer");
        outer->SetParent(&written);
        auto* inner = new TDBGridEh(&written);
        inner->SetName(u"Inner");
        inner->SetParent(outer);
        inner->Columns()->Add()->SetFieldName(u"ID");
        WriteComponentToStream(stream, &written);
    }
    // Cut where the outer grid's list of children ends: the inner one is read whole, the
    // outer one fails.
    for (Int64 cut : {Int64(1), Int64(2), Int64(3)}) {
        SCOPED_TRACE(cut);
        TMemoryStream damaged;
        damaged.WriteBuffer(stream.Memory(), static_cast<Integer>(stream.Size() - cut));
        damaged.SetPosition(0);
        TForm read(nullptr);
        EXPECT_THROW(ReadComponentFromStream(damaged, &read), Exception);
        EXPECT_EQ(read.ComponentCount(), 0) << "nothing the failed read made is left";
    }
}

}  // namespace
