/*
 * Finds the text of a resource string, preferring a translation set at run time over the built-in
 * one. The translations sit in one process-wide map keyed by identifier, and the functions that
 * read or change it hold its mutex meanwhile.
 */
#include "platform/rtl/ResStrings.h"

#include <map>
#include <mutex>

namespace {

struct TTranslations {
    std::mutex lock;
    std::map<Integer, String> texts;
};

TTranslations& Translations() {
    static TTranslations table;
    return table;
}

}  // namespace

String LoadResString(PResStringRec ResStringRec) {
    if (!ResStringRec) return String();
    auto& t = Translations();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.texts.find(ResStringRec->Identifier);
        // Being found decides, so an empty translation still counts. The copy is made while the
        // lock is held.
        if (it != t.texts.end()) return it->second;
    }
    return ResStringRec->Text ? String(ResStringRec->Text) : String();
}

void SetResStringTranslation(Integer Identifier, const String& Text) {
    auto& t = Translations();
    std::lock_guard<std::mutex> guard(t.lock);
    t.texts[Identifier] = Text;
}

void RemoveResStringTranslation(Integer Identifier) {
    auto& t = Translations();
    std::lock_guard<std::mutex> guard(t.lock);
    t.texts.erase(Identifier);
}

void ClearResStringTranslations() {
    auto& t = Translations();
    std::lock_guard<std::mutex> guard(t.lock);
    t.texts.clear();
}
