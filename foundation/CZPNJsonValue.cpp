// Storage of a value copied out of a document.
#include "CZPNJsonValue.h"

#include "JsonTree.h"

CZPNJsonValue::CZPNJsonValue() : m_pTree(std::make_unique<JsonTree>())
{}

CZPNJsonValue::CZPNJsonValue(CZPNJsonValue&& other) noexcept = default;

CZPNJsonValue& CZPNJsonValue::operator=(CZPNJsonValue&& other) noexcept = default;

CZPNJsonValue::~CZPNJsonValue() = default;

int CZPNJsonValue::GetType() const
{
    // The defaulted moves leave their source without a tree, so a moved-from value is caught here
    // and reports null, like an empty one.
    if (m_pTree == nullptr) return kJsonNull;
    return static_cast<int>(m_pTree->document.GetType());
}
