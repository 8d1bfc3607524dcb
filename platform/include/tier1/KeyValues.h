// A tree of named nodes with typed values, and its text form.
//
// A node either holds sub-keys (type TYPE_NONE) or one value of a type below.
// Sub-keys keep their insertion order; names are compared without regard to
// ASCII case. The text form is
//
//     "name"
//     {
//         "key"    "value"
//         "sub"
//         {
//             ...
//         }
//     }
//
// with // comments, quoted or bare tokens, and \n \t \\ \" escapes inside
// quoted tokens when the node uses escape sequences. Reading never acts on
// #include or #base lines: they are read and ignored. Trees of any depth are
// read, written, copied and freed without recursion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Color.h"

class CUtlBuffer;

class KeyValues
{
public:
    enum types_t
    {
        TYPE_NONE = 0,
        TYPE_STRING,
        TYPE_INT,
        TYPE_FLOAT,
        TYPE_PTR,
        TYPE_WSTRING,
        TYPE_COLOR,
        TYPE_UINT64,
        TYPE_NUMTYPES,
    };

    explicit KeyValues(const char* name);
    // Message-style construction: a named node with one or two values.
    KeyValues(const char* name, const char* key1, const char* value1);
    KeyValues(const char* name, const char* key1, int value1);
    KeyValues(const char* name, const char* key1, const char* value1, const char* key2, const char* value2);
    KeyValues(const char* name, const char* key1, int value1, const char* key2, int value2);
    ~KeyValues();

    KeyValues(const KeyValues&) = delete;
    KeyValues& operator=(const KeyValues&) = delete;

    // Frees this node and its sub-keys (not its peers).
    void deleteThis() { DeleteThis(); }
    void DeleteThis();

    // Frees a node when the holder goes out of scope (also when an error unwinds).
    class AutoDelete
    {
    public:
        explicit AutoDelete(KeyValues* node) : m_pNode(node) {}
        explicit AutoDelete(const char* name) : m_pNode(new KeyValues(name)) {}
        ~AutoDelete() { if (m_pNode) m_pNode->DeleteThis(); }
        AutoDelete(const AutoDelete&) = delete;
        AutoDelete& operator=(const AutoDelete&) = delete;
        KeyValues* operator->() const { return m_pNode; }
        KeyValues* Get() const { return m_pNode; }
        KeyValues* Release() { KeyValues* node = m_pNode; m_pNode = nullptr; return node; }

    private:
        KeyValues* m_pNode;
    };

    const char* GetName() const { return m_pName ? m_pName : ""; }
    void SetName(const char* name);

    // --- Structure -------------------------------------------------------
    // The sub-key of that name (the first one, when names repeat); null or ""
    // names this node. With create, a missing key is appended.
    KeyValues* FindKey(const char* keyName, bool create = false);
    const KeyValues* FindKey(const char* keyName) const;
    // Appends a new sub-key with that name, even when one of the name exists.
    KeyValues* CreateKey(const char* keyName);
    // Appends a new sub-key named by a number one above every numeric name so
    // far ("1" in an empty node); never reuses an existing sub-key.
    KeyValues* CreateNewKey();
    // Takes ownership of a node (and nothing after it) as the last sub-key.
    void AddSubKey(KeyValues* subKey);
    // Unlinks a sub-key without freeing it.
    void RemoveSubKey(KeyValues* subKey);
    // Frees every sub-key.
    void Clear();

    KeyValues* GetFirstSubKey() const { return m_pSub; }
    KeyValues* GetNextKey() const { return m_pPeer; }
    // Sub-keys that hold sub-keys, and sub-keys that hold values.
    KeyValues* GetFirstTrueSubKey() const;
    KeyValues* GetNextTrueSubKey() const;
    KeyValues* GetFirstValue() const;
    KeyValues* GetNextValue() const;

    // A deep copy of this node (without its peers).
    KeyValues* MakeCopy() const;

    // --- Values ----------------------------------------------------------
    // keyName null or "" reads or writes this node itself. Every getter
    // converts between types; a missing key gives the default.
    types_t GetDataType(const char* keyName = nullptr) const;
    bool IsEmpty(const char* keyName = nullptr) const;

    int GetInt(const char* keyName = nullptr, int defaultValue = 0) const;
    uint64_t GetUint64(const char* keyName = nullptr, uint64_t defaultValue = 0) const;
    float GetFloat(const char* keyName = nullptr, float defaultValue = 0.0f) const;
    bool GetBool(const char* keyName = nullptr, bool defaultValue = false) const { return GetInt(keyName, defaultValue ? 1 : 0) != 0; }
    // Text for every type: numbers in decimal (an int or float read from text
    // keeps that text), a colour as "r g b a", a wide string as UTF-8. A node
    // with sub-keys, a pointer, or a missing key give the default. The text
    // stays valid until the node's value changes.
    const char* GetString(const char* keyName = nullptr, const char* defaultValue = "") const;
    // The value as wide text; the conversion of a UTF-8 value is kept in the
    // node until its value changes.
    const wchar_t* GetWString(const char* keyName = nullptr, const wchar_t* defaultValue = L"") const;
    void* GetPtr(const char* keyName = nullptr, void* defaultValue = nullptr) const;
    Color GetColor(const char* keyName = nullptr, Color defaultValue = Color()) const;

    void SetString(const char* keyName, const char* value);
    void SetWString(const char* keyName, const wchar_t* value);
    void SetInt(const char* keyName, int value);
    void SetUint64(const char* keyName, uint64_t value);
    void SetFloat(const char* keyName, float value);
    void SetPtr(const char* keyName, void* value);
    void SetColor(const char* keyName, Color value);
    void SetBool(const char* keyName, bool value) { SetInt(keyName, value ? 1 : 0); }

    // --- Text form -------------------------------------------------------
    // Escape sequences in quoted tokens, for reading and writing this tree.
    void UsesEscapeSequences(bool state) { m_bEscapes = state; }
    bool IsUsingEscapeSequences() const { return m_bEscapes; }

    // Reads the first section of the text into this node (its name becomes
    // the section's name, its entries are appended); later top-level sections
    // are checked and dropped. Entries read before a syntax error are kept;
    // false on a syntax error or when the text holds no section.
    bool LoadFromBuffer(const char* resourceName, const char* text, size_t length);
    bool LoadFromBuffer(const char* resourceName, const char* text);
    bool LoadFromBuffer(const char* resourceName, const CUtlBuffer& buffer);
    bool LoadFromString(const char* resourceName, const char* text) { return LoadFromBuffer(resourceName, text); }

    // Writes this node and its sub-keys as text, indented by indentLevel tabs.
    void RecursiveSaveToBuffer(CUtlBuffer& buffer, int indentLevel) const;

    // The type the reader gives a value text: TYPE_INT for a decimal integer
    // within 32 bits, TYPE_FLOAT for a decimal number with a point, else
    // TYPE_STRING.
    static types_t ClassifyValueText(const char* text);

private:
    void ClearValue();
    void FreeSubKeys();
    KeyValues* ValueNode(const char* keyName, bool create);
    const KeyValues* ValueNodeConst(const char* keyName) const;
    void SetTextValue(const char* value, size_t length);

    char* m_pName = nullptr;
    types_t m_iDataType = TYPE_NONE;
    union
    {
        int m_iValue;
        float m_flValue;
        void* m_pValue;
        uint64_t m_ullValue;
        uint32_t m_color;
    };
    // The string value, or the text form of another type (kept from reading,
    // or made on the first GetString).
    mutable char* m_sValue = nullptr;
    // The wide string value, or the kept conversion of the string value.
    mutable wchar_t* m_wsValue = nullptr;

    KeyValues* m_pSub = nullptr;
    KeyValues* m_pLastSub = nullptr;
    KeyValues* m_pPeer = nullptr;
    bool m_bEscapes = false;
};
