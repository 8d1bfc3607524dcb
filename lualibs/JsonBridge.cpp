// Script tables to JSON text and back: the data-tree path and the direct path.
#include "lualibs/JsonBridge.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Vantor/Data/Json.h"
#include "Vantor/Data/Tree.h"
#include "Vantor/String/String.h"
#include "foyer/Globals.h"
#include "lualibs/Angle.h"
#include "lualibs/Vector.h"

namespace
{
const char kCyclicError[] = "attempt to serialize structure with cyclic reference";
const char kWriteDepthError[] = "JSON Depth is too high! > 3000";
const char kReadDepthReport[] = "JSON Depth is too high! > 5000";

// Reader flags shared with Json::Import: iterative, comments, trailing commas.
constexpr unsigned kParseFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag;

// A number that a 32-bit int holds exactly (NaN and infinities do not).
bool IsInt32(double value, int* out)
{
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
        return false;
    int asInt = static_cast<int>(value);
    if (double(asInt) != value)
        return false;
    *out = asInt;
    return true;
}

// "[x y z]" or "{p y r}" with each component as NiceFloat writes it.
std::string VectorText(const float* v, char open, char close)
{
    std::string text(1, open);
    text += Vantor::String::Format::NiceFloat(v[0]);
    text += ' ';
    text += Vantor::String::Format::NiceFloat(v[1]);
    text += ' ';
    text += Vantor::String::Format::NiceFloat(v[2]);
    text += close;
    return text;
}

// The key text of the key at position (an object member's name): booleans
// "true"/"false", numbers the runtime's text ("inf" as "Infinity"), strings
// their bytes. False for keys of any other type. The text stays valid while
// the key is on the stack or until the next call with the same buffer.
bool KeyBytes(ILuaRuntime* lua, int position, int type, std::string& buffer, const char** text, size_t* length)
{
    switch (type)
    {
    case LuaType_Bool:
        *text = lua->ToBoolean(position) ? "true" : "false";
        *length = std::strlen(*text);
        return true;
    case LuaType_String:
        // Only numbers are converted in place, so a string key is read as it is.
        *text = lua->ToString(position, length);
        return *text != nullptr;
    case LuaType_Number:
    {
        // A copy, so the walk's own key is never converted.
        lua->PushValue(position);
        size_t size = 0;
        const char* bytes = lua->ToString(-1, &size);
        if (bytes)
            buffer.assign(bytes, size);
        lua->Pop(1);
        if (!bytes)
            return false;
        if (buffer == "inf")
            buffer = "Infinity";
        *text = buffer.data();
        *length = buffer.size();
        return true;
    }
    default:
        return false;
    }
}

bool KeyText(ILuaRuntime* lua, int position, std::string& text)
{
    const char* bytes = nullptr;
    size_t length = 0;
    if (!KeyBytes(lua, position, lua->TypeAt(position), text, &bytes, &length))
        return false;
    if (bytes != text.data())
        text.assign(bytes, length);
    return true;
}

// Whether a value of this type becomes a JSON value.
bool IsConvertible(int type)
{
    switch (type)
    {
    case LuaType_Table:
    case LuaType_Number:
    case LuaType_Bool:
    case LuaType_String:
    case LuaType_Vector:
    case LuaType_Angle:
        return true;
    default:
        return false;
    }
}

// Marks or unmarks the table at position in the seen table.
void MarkSeen(ILuaRuntime* lua, int seen, int table, bool mark)
{
    lua->PushValue(table);
    if (mark)
        lua->PushBoolean(true);
    else
        lua->PushNil();
    lua->SetTable(seen);
}

bool IsSeen(ILuaRuntime* lua, int seen, int table)
{
    lua->PushValue(table);
    lua->GetTable(seen);
    bool found = lua->TypeAt(-1) == LuaType_Bool;
    lua->Pop(1);
    return found;
}

int CountEntries(ILuaRuntime* lua, int table, bool* anyNamed)
{
    int count = 0;
    std::string buffer;
    const int key = lua->GetTop() + 1;
    lua->PushNil();
    while (lua->Next(table))
    {
        ++count;
        if (anyNamed && !*anyNamed && IsConvertible(lua->TypeAt(key + 1)))
        {
            const char* text = nullptr;
            size_t length = 0;
            if (KeyBytes(lua, key, lua->TypeAt(key), buffer, &text, &length) && length > 0)
                *anyNamed = true;
        }
        lua->Pop(1);
    }
    return count;
}

// The run of non-nil t[1], t[2], ...; stops once it would pass n.
int CountRun(ILuaRuntime* lua, int table, int n)
{
    int run = 0;
    while (run <= n)
    {
        lua->PushInteger(run + 1);
        lua->GetTable(table);
        bool present = lua->TypeAt(-1) != LuaType_Nil;
        lua->Pop(1);
        if (!present)
            break;
        ++run;
    }
    return run;
}

int Absolute(ILuaRuntime* lua, int position)
{
    return position < 0 ? lua->GetTop() + 1 + position : position;
}

// ---- table to tree ----------------------------------------------------------

void ValueToTree(ILuaRuntime* lua, int value, Vantor::Data::Tree& node, const std::string& name, int seen, int depth,
                 std::string& error);

void TableToTree(ILuaRuntime* lua, int table, Vantor::Data::Tree& node, int seen, int depth, std::string& error)
{
    if (lua->TypeAt(table) != LuaType_Table)
        return;
    if (IsSeen(lua, seen, table))
    {
        error = kCyclicError;
        return;
    }
    MarkSeen(lua, seen, table, true);

    int n = CountEntries(lua, table, nullptr);
    int k = CountRun(lua, table, n);
    if (k == n)
    {
        static const std::string empty;
        for (int i = 1; i <= k && error.empty(); ++i)
        {
            lua->PushInteger(i);
            lua->GetTableElement(table);
            ValueToTree(lua, lua->GetTop(), node, empty, seen, depth, error);
            lua->Pop(1);
        }
    }
    else
    {
        std::string key;
        lua->PushNil();
        while (lua->Next(table))
        {
            if (KeyText(lua, -2, key))
                ValueToTree(lua, lua->GetTop(), node, key, seen, depth, error);
            lua->Pop(1);
            if (!error.empty())
            {
                lua->Pop(1);
                break;
            }
        }
    }
    MarkSeen(lua, seen, table, false);
}

void ValueToTree(ILuaRuntime* lua, int value, Vantor::Data::Tree& node, const std::string& name, int seen, int depth,
                 std::string& error)
{
    switch (lua->TypeAt(value))
    {
    case LuaType_Table:
    {
        if (depth > kJsonWriteMaxDepth)
        {
            error = kWriteDepthError;
            return;
        }
        Vantor::Data::Tree& child = node.AddChild();
        child.m_strName = name;
        TableToTree(lua, value, child, seen, depth + 1, error);
        return;
    }
    case LuaType_Number:
    {
        double number = lua->ToNumber(value);
        int asInt;
        if (IsInt32(number, &asInt))
            node.AddChildInt(name, asInt);
        else
            node.AddChildDouble(name, number);
        return;
    }
    case LuaType_Bool:
        node.AddChildBool(name, lua->ToBoolean(value));
        return;
    case LuaType_String:
    {
        size_t length = 0;
        const char* bytes = lua->ToString(value, &length);
        node.AddChildString(name, std::string(bytes, length));
        return;
    }
    case LuaType_Vector:
        if (const float* v = VectorAt(lua, value))
            node.AddChildString(name, VectorText(v, '[', ']'));
        return;
    case LuaType_Angle:
        if (const float* a = AngleAt(lua, value))
            node.AddChildString(name, VectorText(a, '{', '}'));
        return;
    default:
        return;
    }
}

// ---- tree to table ----------------------------------------------------------

// Pushes the key of a member per the key rules; index advances for members
// without a name.
void PushMemberKey(ILuaRuntime* lua, const char* name, size_t length, int& index, bool noKeyConversion)
{
    if (length == 0)
    {
        lua->PushNumber(index++);
        return;
    }
    if (!noKeyConversion)
    {
        if (length == 4 && std::memcmp(name, "true", 4) == 0)
        {
            lua->PushBoolean(true);
            return;
        }
        if (length == 5 && std::memcmp(name, "false", 5) == 0)
        {
            lua->PushBoolean(false);
            return;
        }
        // A whole number by strtod; NaN would be no valid key and stays text.
        // strtod reads nothing from a name that starts with any other letter
        // than those of "inf", "infinity" and "nan" (or with a quote etc.).
        const unsigned char first = static_cast<unsigned char>(name[0]);
        const bool mayBeNumber = !((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_') ||
                                 first == 'i' || first == 'I' || first == 'n' || first == 'N';
        if (mayBeNumber && !std::memchr(name, '\0', length))
        {
            char* end = nullptr;
            double number = std::strtod(name, &end);
            if (end == name + length && !std::isnan(number))
            {
                lua->PushNumber(number);
                return;
            }
        }
    }
    lua->PushString(name, length);
}

// Pushes a string value, or a Vector / Angle for "[x y z]" / "{p y r}".
void PushStringValue(ILuaRuntime* lua, const char* text, size_t length)
{
    float v[3];
    if (length >= 2 && text[0] == '[' && text[length - 1] == ']' && lua == g_pMenuLua &&
        std::sscanf(text, "[%f %f %f]", &v[0], &v[1], &v[2]) == 3)
    {
        PushVector(lua, v);
        return;
    }
    if (length >= 2 && text[0] == '{' && text[length - 1] == '}' && std::sscanf(text, "{%f %f %f}", &v[0], &v[1], &v[2]) == 3)
    {
        PushAngle(lua, v);
        return;
    }
    lua->PushString(text, length);
}

void TreeToTable(ILuaRuntime* lua, int target, const Vantor::Data::Tree& node, int depth, bool ignoreLimits,
                 bool noKeyConversion)
{
    int index = 1;
    int handled = 1;
    for (const Vantor::Data::Tree& child : node.m_Children)
    {
        lua->PushValue(target);
        PushMemberKey(lua, child.m_strName.data(), child.m_strName.size(), index, noKeyConversion);
        bool store = true;
        if (child.HasChildren() || child.m_iType == Vantor::Data::Types::Branch)
        {
            if (!ignoreLimits && depth > kJsonReadReportDepth)
            {
                lua->ReportErrorFormatted("%s", kReadDepthReport);
                store = false;
            }
            else
            {
                lua->NewTable();
                TreeToTable(lua, lua->GetTop(), child, depth + 1, ignoreLimits, noKeyConversion);
            }
        }
        else
        {
            switch (child.m_iType)
            {
            case Vantor::Data::Types::Float:
                lua->PushNumber(double(Vantor::String::ToFloat(child.m_strValue)));
                break;
            case Vantor::Data::Types::Int:
                lua->PushNumber(Vantor::String::ToInt(child.m_strValue));
                break;
            case Vantor::Data::Types::Double:
                lua->PushNumber(Vantor::String::ToDouble(child.m_strValue));
                break;
            case Vantor::Data::Types::Bool:
                lua->PushBoolean(Vantor::String::ToBool(child.m_strValue));
                break;
            case Vantor::Data::Types::Null:
                lua->PushNil();
                break;
            default:
                PushStringValue(lua, child.m_strValue.c_str(), child.m_strValue.size());
                break;
            }
        }
        if (store)
            lua->SetTable(-3);
        else
            lua->Pop(1);
        lua->Pop(1);
        if (++handled > kJsonReadMaxChildren && !ignoreLimits)
            break;
    }
}

// ---- direct: table to text --------------------------------------------------

// A writer whose output and state can be taken back to a mark: a table is
// written as an array while its run of t[1], t[2], ... is counted, and taken
// back when it turns out to be an object.
template <class Base>
class MarkableWriter : public Base
{
public:
    using Base::Base;

    struct Mark
    {
        size_t bytes;
        size_t levels;
        bool hasRoot;
        bool hasParent;
        typename Base::Level parent{false};
    };

    Mark Take() const
    {
        Mark mark;
        mark.bytes = this->os_->GetSize();
        mark.levels = this->level_stack_.GetSize();
        mark.hasRoot = this->hasRoot_;
        mark.hasParent = mark.levels > 0;
        if (mark.hasParent)
            mark.parent = *this->level_stack_.template Top<typename Base::Level>();
        return mark;
    }

    void Restore(const Mark& mark)
    {
        this->os_->Pop(this->os_->GetSize() - mark.bytes);
        size_t extra = (this->level_stack_.GetSize() - mark.levels) / sizeof(typename Base::Level);
        if (extra)
            this->level_stack_.template Pop<typename Base::Level>(extra);
        if (mark.hasParent)
            *this->level_stack_.template Top<typename Base::Level>() = mark.parent;
        this->hasRoot_ = mark.hasRoot;
    }
};

typedef MarkableWriter<rapidjson::Writer<rapidjson::StringBuffer>> CompactWriter;
typedef MarkableWriter<rapidjson::PrettyWriter<rapidjson::StringBuffer>> PrettyJsonWriter;


template <class Writer>
class DirectWriter
{
public:
    DirectWriter(ILuaRuntime* lua, Writer& writer, int seen, std::string& error)
        : m_pLua(lua), m_Writer(writer), m_iSeen(seen), m_Error(error) {}

    void Table(int table, int depth)
    {
        ILuaRuntime* lua = m_pLua;
        if (IsSeen(lua, m_iSeen, table))
        {
            m_Error = kCyclicError;
            return;
        }
        // The table is marked as on the path only once a table inside it is
        // entered: a table without tables inside cannot lead back to itself.
        Frame frame{table, false};
        Frame* const outer = m_pFrame;
        m_pFrame = &frame;
        TableBody(table, depth);
        if (frame.marked)
            MarkSeen(lua, m_iSeen, table, false);
        m_pFrame = outer;
    }

private:
    struct Frame
    {
        int table;
        bool marked;
    };

    void TableBody(int table, int depth)
    {
        ILuaRuntime* lua = m_pLua;
        const int top = lua->GetTop();

        // A table without t[1] is an array only when it is empty; otherwise
        // it is written as an object at once, without counting it first.
        lua->PushInteger(1);
        lua->GetTableElement(table);
        const bool hasFirst = lua->TypeAt(top + 1) != LuaType_Nil;
        lua->Pop(1);
        if (!hasFirst)
        {
            lua->PushNil();
            if (!lua->Next(table))
            {
                m_Writer.StartArray();
                m_Writer.EndArray();
            }
            else
            {
                lua->Pop(2);
                Members(table, depth, -1);
            }
            return;
        }

        bool anyNamed = false;
        const int n = CountEntries(lua, table, &anyNamed);

        // Written as an array while the run t[1], t[2], ... is counted; the
        // run must end exactly at n (t[n + 1] nil) for the array form.
        const auto mark = m_Writer.Take();
        m_Writer.StartArray();
        const int element = top + 1;
        int k = 0;
        for (;;)
        {
            lua->PushInteger(k + 1);
            lua->GetTableElement(table);
            const int type = lua->TypeAt(element);
            if (type == LuaType_Nil)
            {
                lua->Pop(1);
                break;
            }
            ++k;
            // After an error only the count goes on: it decides whether the
            // error stands (array) or the table is written again (object).
            if (k <= n && m_Error.empty())
                Value(element, type, depth);
            lua->Pop(1);
            if (k > n)
                break;
        }
        if (k == n)
        {
            if (m_Error.empty())
                m_Writer.EndArray();
        }
        else
        {
            m_Error.clear();
            m_Writer.Restore(mark);
            Members(table, depth, anyNamed ? 1 : 0);
        }
    }

    // Writes every entry of a table that is not a sequence: as an object when
    // some written member has a name (the unnamed one, the key "", is then
    // called "_1_"), else as an array. named: 1 or 0 when known, -1 to find
    // out while writing (written as an object, taken back when no member had
    // a name).
    void Members(int table, int depth, int named)
    {
        ILuaRuntime* lua = m_pLua;
        const auto mark = m_Writer.Take();
        const bool object = named != 0;
        if (object)
            m_Writer.StartObject();
        else
            m_Writer.StartArray();
        int unnamed = 0;
        bool wroteNamed = false;
        const int key = lua->GetTop() + 1;
        lua->PushNil();
        while (lua->Next(table))
        {
            const int type = lua->TypeAt(key + 1);
            const char* text = nullptr;
            size_t length = 0;
            if (IsConvertible(type) && KeyBytes(lua, key, lua->TypeAt(key), m_Key, &text, &length))
            {
                if (object)
                {
                    if (length == 0)
                    {
                        char name[32] = "_";
                        char* end = std::to_chars(name + 1, name + sizeof(name) - 1, ++unnamed).ptr;
                        *end++ = '_';
                        m_Writer.Key(name, rapidjson::SizeType(end - name));
                    }
                    else
                    {
                        wroteNamed = true;
                        m_Writer.Key(text, rapidjson::SizeType(length));
                    }
                }
                Value(key + 1, type, depth);
            }
            lua->Pop(1);
            if (!m_Error.empty())
            {
                lua->Pop(1);
                break;
            }
        }
        // After an error nothing more is written: the text is dropped.
        if (!m_Error.empty())
            return;
        if (named == -1 && !wroteNamed)
        {
            m_Writer.Restore(mark);
            Members(table, depth, 0);
            return;
        }
        if (object)
            m_Writer.EndObject();
        else
            m_Writer.EndArray();
    }

    void Value(int value, int type, int depth)
    {
        ILuaRuntime* lua = m_pLua;
        switch (type)
        {
        case LuaType_Table:
            if (depth > kJsonWriteMaxDepth)
            {
                m_Error = kWriteDepthError;
                return;
            }
            if (!m_pFrame->marked)
            {
                MarkSeen(lua, m_iSeen, m_pFrame->table, true);
                m_pFrame->marked = true;
            }
            Table(value, depth + 1);
            return;
        case LuaType_Number:
            Number(lua->ToNumber(value));
            return;
        case LuaType_Bool:
            m_Writer.Bool(lua->ToBoolean(value));
            return;
        case LuaType_String:
        {
            size_t length = 0;
            const char* bytes = lua->ToString(value, &length);
            m_Writer.String(bytes, rapidjson::SizeType(length));
            return;
        }
        case LuaType_Vector:
        case LuaType_Angle:
        {
            bool vector = type == LuaType_Vector;
            const float* v = vector ? VectorAt(lua, value) : AngleAt(lua, value);
            if (!v)
                return;
            std::string text = VectorText(v, vector ? '[' : '{', vector ? ']' : '}');
            m_Writer.String(text.data(), rapidjson::SizeType(text.size()));
            return;
        }
        default:
            return;
        }
    }

    // Ints that 32 bits hold exactly as ints; other whole numbers below 1e15
    // as their digits and ".0"; NaN and infinities as null; the rest as the
    // shortest double.
    void Number(double number)
    {
        int asInt;
        if (IsInt32(number, &asInt))
        {
            m_Writer.Int(asInt);
            return;
        }
        if (!std::isfinite(number))
        {
            m_Writer.Null();
            return;
        }
        if (std::fabs(number) < 1e15 && std::floor(number) == number)
        {
            char digits[32];
            char* end = std::to_chars(digits, digits + sizeof(digits) - 2, static_cast<long long>(number)).ptr;
            *end++ = '.';
            *end++ = '0';
            m_Writer.RawValue(digits, size_t(end - digits), rapidjson::kNumberType);
            return;
        }
        m_Writer.Double(number);
    }

    ILuaRuntime* m_pLua;
    Writer& m_Writer;
    int m_iSeen;
    std::string& m_Error;
    std::string m_Key;
    Frame* m_pFrame = nullptr;
};

// ---- direct: text to table --------------------------------------------------

class DirectReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DirectReader>
{
public:
    DirectReader(ILuaRuntime* lua, bool ignoreLimits, bool noKeyConversion)
        : m_pLua(lua), m_bIgnoreLimits(ignoreLimits), m_bNoKeyConversion(noKeyConversion) {}

    bool Null()
    {
        if (!BeginEntry())
            return !m_Levels.empty();
        // The key stays absent; only the index moved on.
        m_pLua->Pop(1);
        return true;
    }
    bool Bool(bool b)
    {
        if (!BeginEntry())
            return !m_Levels.empty();
        m_pLua->PushBoolean(b);
        return Store();
    }
    bool Int(int i) { return Number(double(i)); }
    bool Uint(unsigned u) { return Number(double(u)); }
    bool Int64(int64_t i) { return Number(double(i)); }
    bool Uint64(uint64_t u) { return Number(double(u)); }
    bool Double(double d) { return Number(d); }

    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        if (!BeginEntry())
            return !m_Levels.empty();
        PushStringValue(m_pLua, text, length);
        return Store();
    }

    // A member's key is pushed as soon as it is read; the value that follows
    // goes with it, or is dropped with it past the entry limit.
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        if (m_iSkipping > 0)
            return true;
        Level& level = m_Levels.back();
        if (!m_bIgnoreLimits && level.handled > kJsonReadMaxChildren)
        {
            m_bDropValue = true;
            return true;
        }
        ++level.handled;
        PushMemberKey(m_pLua, text, length, level.index, m_bNoKeyConversion);
        return true;
    }

    bool StartObject() { return Open(true); }
    bool StartArray() { return Open(false); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

    int DepthReports() const { return m_iDepthReports; }

private:
    struct Level
    {
        int table;    // stack position of the table being filled
        int index;    // next array index
        int handled;  // entries handled so far, plus one
        int depth;
        bool object;
    };

    bool Number(double d)
    {
        if (!BeginEntry())
            return !m_Levels.empty();
        m_pLua->PushNumber(d);
        return Store();
    }

    // Pushes the key of the next entry of the innermost table; false when
    // the entry is dropped (inside a left-out part, or past the entry limit)
    // or there is no table yet.
    bool BeginEntry()
    {
        if (m_iSkipping > 0 || m_Levels.empty())
            return false;
        Level& level = m_Levels.back();
        if (level.object)
        {
            // The key is on the stack already, unless it was dropped.
            if (m_bDropValue)
            {
                m_bDropValue = false;
                return false;
            }
            return true;
        }
        if (!m_bIgnoreLimits && level.handled > kJsonReadMaxChildren)
            return false;
        ++level.handled;
        m_pLua->PushNumber(level.index++);
        return true;
    }

    bool Store()
    {
        m_pLua->SetTable(m_Levels.back().table);
        return true;
    }

    bool Open(bool object)
    {
        if (m_iSkipping > 0)
        {
            ++m_iSkipping;
            return true;
        }
        if (m_Levels.empty())
        {
            if (m_bDone)
                return false;
            m_pLua->NewTable();
            m_Levels.push_back(Level{m_pLua->GetTop(), 1, 1, 1, object});
            return true;
        }
        int depth = m_Levels.back().depth;
        if (!BeginEntry())
        {
            m_iSkipping = 1;
            return true;
        }
        if (!m_bIgnoreLimits && depth > kJsonReadReportDepth)
        {
            // Reported once the whole text has parsed; the part is left out.
            ++m_iDepthReports;
            m_pLua->Pop(1);
            m_iSkipping = 1;
            return true;
        }
        if (depth + 1 > kJsonReadHardDepth)
            return false;
        m_pLua->NewTable();
        m_Levels.push_back(Level{m_pLua->GetTop(), 1, 1, depth + 1, object});
        return true;
    }

    bool Close()
    {
        if (m_iSkipping > 0)
        {
            --m_iSkipping;
            return true;
        }
        m_Levels.pop_back();
        if (m_Levels.empty())
            m_bDone = true;
        else
            Store(); // key and table on top go into the parent
        return true;
    }

    ILuaRuntime* m_pLua;
    bool m_bIgnoreLimits;
    bool m_bNoKeyConversion;
    std::vector<Level> m_Levels;
    bool m_bDropValue = false;
    int m_iSkipping = 0;
    int m_iDepthReports = 0;
    bool m_bDone = false;
};

const char* SkipByteOrderMark(const char* text)
{
    if (static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        return text + 3;
    return text;
}
} // namespace

// ---- the tree path ------------------------------------------------------------

void LuaTableToJsonTree(ILuaObject* table, Vantor::Data::Tree& node, ILuaObject* seen, ILuaRuntime* lua, int depth,
                        std::string& error)
{
    if (!table || !table->IsTable() || !seen)
        return;
    const int top = lua->GetTop();
    seen->Push();
    table->Push();
    TableToTree(lua, top + 2, node, top + 1, depth, error);
    lua->Pop(lua->GetTop() - top);
}

void JsonTreeToLua(ILuaObject* target, const Vantor::Data::Tree& node, ILuaRuntime* lua, int depth, bool ignoreLimits,
                   bool noKeyConversion)
{
    if (!target)
        return;
    const int top = lua->GetTop();
    target->Push();
    TreeToTable(lua, top + 1, node, depth, ignoreLimits, noKeyConversion);
    lua->Pop(lua->GetTop() - top);
}

bool TableToJsonByTree(ILuaRuntime* lua, int position, bool pretty, std::string& out, std::string& error)
{
    position = Absolute(lua, position);
    const int top = lua->GetTop();
    Vantor::Data::Tree root;
    lua->NewTable();
    TableToTree(lua, position, root, top + 1, 1, error);
    lua->Pop(lua->GetTop() - top);
    if (!error.empty())
        return false;
    Vantor::Data::Json::Export(root, out, pretty);
    return true;
}

bool JsonToTableByTree(ILuaRuntime* lua, const char* text, bool ignoreLimits, bool noKeyConversion)
{
    // With the limits on, what nests too deep is reported and left out
    // below, so the reader may leave out what lies deeper still.
    Vantor::Data::Tree root;
    bool leftOutDeep = false;
    bool parsed = ignoreLimits ? Vantor::Data::Json::Import(root, SkipByteOrderMark(text))
                               : Vantor::Data::Json::Import(root, SkipByteOrderMark(text), leftOutDeep);
    if (!parsed)
        return false;
    lua->NewTable();
    TreeToTable(lua, lua->GetTop(), root, 1, ignoreLimits, noKeyConversion);
    return true;
}

// ---- the direct path ----------------------------------------------------------

namespace
{
// Writes the table at position and hands the text to done (not called on an
// error).
template <class Done>
bool WriteDirect(ILuaRuntime* lua, int position, bool pretty, std::string& error, Done done)
{
    position = Absolute(lua, position);
    const int top = lua->GetTop();
    lua->NewTable();
    const int seen = lua->GetTop();
    rapidjson::StringBuffer buffer;
    if (pretty)
    {
        PrettyJsonWriter writer(buffer);
        writer.SetIndent('\t', 1);
        DirectWriter<PrettyJsonWriter>(lua, writer, seen, error).Table(position, 1);
    }
    else
    {
        CompactWriter writer(buffer);
        DirectWriter<CompactWriter>(lua, writer, seen, error).Table(position, 1);
    }
    lua->Pop(lua->GetTop() - top);
    if (!error.empty())
        return false;
    done(buffer.GetString(), buffer.GetSize());
    return true;
}
} // namespace

bool TableToJsonDirect(ILuaRuntime* lua, int position, bool pretty, std::string& out, std::string& error)
{
    return WriteDirect(lua, position, pretty, error, [&](const char* text, size_t length) { out.assign(text, length); });
}

bool PushTableAsJson(ILuaRuntime* lua, int position, bool pretty, std::string& error)
{
    return WriteDirect(lua, position, pretty, error, [&](const char* text, size_t length) { lua->PushString(text, length); });
}

bool JsonToTableDirect(ILuaRuntime* lua, const char* text, bool ignoreLimits, bool noKeyConversion)
{
    const int top = lua->GetTop();
    DirectReader handler(lua, ignoreLimits, noKeyConversion);
    rapidjson::Reader reader;
    // Read in place from a copy (up to the first zero byte, as the tree's
    // reader stops there): strings are decoded where they stand.
    const char* start = SkipByteOrderMark(text);
    std::vector<char> copy(start, start + std::strlen(start) + 1);
    rapidjson::InsituStringStream stream(copy.data());
    if (reader.Parse<kParseFlags | rapidjson::kParseInsituFlag>(stream, handler).IsError())
    {
        lua->Pop(lua->GetTop() - top);
        return false;
    }
    for (int i = 0; i < handler.DepthReports(); ++i)
        lua->ReportErrorFormatted("%s", kReadDepthReport);
    return true;
}
