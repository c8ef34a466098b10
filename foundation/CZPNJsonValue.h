// One JSON value copied out of a CZPNJson document by FindValue: it owns its own deep copy, so it stays
// valid after the document is parsed again or released. One thread at a time.
#pragma once

#include <memory>

struct JsonTree;

// The type numbers reported by CZPNJson::GetType and CZPNJsonValue::GetType.
enum JsonType {
    kJsonNull = 0,
    kJsonFalse = 1,
    kJsonTrue = 2,
    kJsonObject = 3,
    kJsonArray = 4,
    kJsonString = 5,
    kJsonNumber = 6,
};

class CZPNJsonValue
{
public:
    CZPNJsonValue();
    CZPNJsonValue(CZPNJsonValue&& other) noexcept;
    CZPNJsonValue& operator=(CZPNJsonValue&& other) noexcept;
    CZPNJsonValue(const CZPNJsonValue&) = delete;
    CZPNJsonValue& operator=(const CZPNJsonValue&) = delete;
    virtual ~CZPNJsonValue();

    // A value that nothing was copied into is null.
    int GetType() const;

private:
    friend class CZPNJson;

    std::unique_ptr<JsonTree> m_pTree;
};
