// Messages of the external SQL monitor's wire form (ReadMonitorMessage over the byte
// unpacker), read one after another as the receiving side reads a packet. A message read
// must write bytes that read and write back the same.
#include "tests/fuzz/FuzzSupport.h"

#include "dataaccess/framework/DBMonitorMessages.h"

namespace {

std::vector<Byte> Written(const TMonitorMessage& message) {
    TBytesMessagePacker packer;
    message.Write(packer);
    return packer.Bytes();
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    TBytesMessageUnPacker unpacker(data, size);
    for (int messages = 0; messages < 64 && !unpacker.Eof(); ++messages) {
        std::unique_ptr<TMonitorMessage> message = ReadMonitorMessage(unpacker);
        std::vector<Byte> written = Written(*message);
        TBytesMessageUnPacker again(written);
        std::unique_ptr<TMonitorMessage> back = ReadMonitorMessage(again);
        FuzzCheck(again.Eof() && Written(*back) == written, "a written monitor message does not read back the same");
    }
}

std::vector<FuzzInput> FuzzSeeds() {
    TMonitorEvent event;
    event.EventID = 7;
    event.EventType = 2;
    event.ObjectID = 11;
    event.ObjectName = u"qrDeclarados";
    event.ObjectTypeName = u"TOraQuery";
    event.ParentName = u"Conexion";
    event.Description = u"Execute";
    event.SQL = u"SELECT * FROM DECLARADOS WHERE PERIODO = :PERIODO";
    event.Params = {{u"PERIODO", u"String", u"IN", u"2026"}};
    event.Failed = true;
    event.ErrorText = u"ORA-00942: table or view does not exist";
    event.RowsAffected = -1;
    event.CallStack = {u"TForm1.Button1Click", u"TOraQuery.Open"};
    TBytesMessagePacker packer;
    TStartupMessage startup;
    startup.Description = u"Quilvaro";
    startup.ExeName = u"/opt/quilvaro/quilvaro";
    startup.Write(packer);
    TEventStartMessage(event, 1000).Write(packer);
    TEventEndMessage(event, 7, 1020).Write(packer);
    TConnectionCheckMessage().Write(packer);
    return {FuzzInput(packer.Bytes().begin(), packer.Bytes().end())};
}
