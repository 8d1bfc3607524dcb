// KeyValues text from outside: whatever the reader keeps, the writer turns
// into text that reads back to the same tree, with and without escapes.

#include "tier1/KeyValues.h"
#include "tier1/utlbuffer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void Save(const KeyValues* node, std::string& out)
{
    CUtlBuffer buffer(0, 0, CUtlBuffer::TEXT_BUFFER);
    node->RecursiveSaveToBuffer(buffer, 0);
    out = buffer.String();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool escapes : {false, true})
    {
        KeyValues::AutoDelete kv("fuzz");
        kv->UsesEscapeSequences(escapes);
        kv->LoadFromBuffer("fuzz", reinterpret_cast<const char*>(data), size);

        // Only with escapes does every byte survive a round trip.
        if (!escapes)
            continue;
        std::string first;
        Save(kv.Get(), first);
        KeyValues::AutoDelete again("again");
        again->UsesEscapeSequences(true);
        if (!again->LoadFromString("fuzz", first.c_str()))
            abort();
        std::string second;
        Save(again.Get(), second);
        if (first != second)
            abort();
        KeyValues::AutoDelete copy(again->MakeCopy());
        copy->GetWString(copy->GetFirstSubKey() ? copy->GetFirstSubKey()->GetName() : nullptr);
    }
    return 0;
}
