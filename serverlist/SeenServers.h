// The servers a list query has already reported: by (address, Steam id) and
// by (address, connection port). A list can hold tens of thousands of
// servers, so both are open-addressing hash sets in flat arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Remembers which pairs of address and Steam id, and of address and port, have been added, and
// answers whether a given pair is among them. The two sets are independent, so a caller that wants
// a server found both ways must add both pairs. A lookup starts at the slot the key's hash picks
// and moves on until it meets the key or an unused slot. Keys are not removed one by one, which is
// what lets it stop there.
class SeenServers
{
public:
    bool HasId(uint32_t ip, uint64_t id) const { return m_Ids.Contains({id, ip, true}); }
    bool HasPort(uint32_t ip, uint16_t port) const { return m_Ports.Contains({ip, port, true}); }
    void AddId(uint32_t ip, uint64_t id) { m_Ids.Insert({id, ip, true}); }
    void AddPort(uint32_t ip, uint16_t port) { m_Ports.Insert({ip, port, true}); }

private:
    static uint64_t Mix(uint64_t h)
    {
        // splitmix64 finaliser
        h ^= h >> 30;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 27;
        h *= 0x94D049BB133111EBull;
        return h ^ (h >> 31);
    }

    // Each flag lives in the padding of its key: slots of 16 and 8 bytes.
    struct IdKey
    {
        uint64_t id;
        uint32_t ip;
        bool used;
        bool Same(const IdKey& other) const { return ip == other.ip && id == other.id; }
        uint64_t Hash() const { return Mix(id * 0x9E3779B97F4A7C15ull ^ ip); }
    };
    struct PortKey
    {
        uint32_t ip;
        uint16_t port;
        bool used;
        bool Same(const PortKey& other) const { return ip == other.ip && port == other.port; }
        uint64_t Hash() const { return Mix((uint64_t(ip) << 16) | port); }
    };

    template <class K>
    class Set
    {
    public:
        bool Contains(const K& key) const
        {
            if (m_Slots.empty())
                return false;
            // The slot count is a power of two, 256 and then doubled, so the mask replaces a
            // modulo and wraps the probe from the last slot to 0.
            const size_t mask = m_Slots.size() - 1;
            for (size_t at = size_t(key.Hash()) & mask;; at = (at + 1) & mask)
            {
                const Slot& slot = m_Slots[at];
                if (!slot.key.used)
                    return false;
                if (slot.key.Same(key))
                    return true;
            }
        }
        void Insert(const K& key)
        {
            // Keeps a quarter of the slots unused, so the probe loops, which have no other end,
            // meet one. With 192 keys in 256 slots the next insert grows the table first: 193 * 4
            // = 772 is more than 768.
            if ((m_nCount + 1) * 4 > m_Slots.size() * 3)
                Grow();
            if (Place(key))
                ++m_nCount;
        }

    private:
        struct Slot
        {
            K key{};
        };
        static_assert(sizeof(K) <= 16);

        bool Place(const K& key)
        {
            const size_t mask = m_Slots.size() - 1;
            for (size_t at = size_t(key.Hash()) & mask;; at = (at + 1) & mask)
            {
                Slot& slot = m_Slots[at];
                if (!slot.key.used)
                {
                    slot.key = key;
                    slot.key.used = true;
                    return true;
                }
                if (slot.key.Same(key))
                    return false;
            }
        }
        void Grow()
        {
            std::vector<Slot> old(m_Slots.empty() ? 256 : m_Slots.size() * 2);
            old.swap(m_Slots);
            // A key's slot depends on the mask, so the old keys are placed again. m_nCount stays,
            // as their number does not change.
            for (const Slot& slot : old)
                if (slot.key.used)
                    Place(slot.key);
        }

        std::vector<Slot> m_Slots;
        size_t m_nCount = 0;
    };

    Set<IdKey> m_Ids;
    Set<PortKey> m_Ports;
};
