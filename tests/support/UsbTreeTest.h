// The base of the USB printer tests: points the printer walk at a fake sysfs tree and starts the
// filter list afresh with the start-up filter only, as the application has it after its start; the
// system's own root comes back at the end. One test thread. (Header only: the tests that use it link
// the discovery library.)
#pragma once

#include <gtest/gtest.h>

#include "CFindUsbList.h"
#include "CRegistUsb.h"
#include "FakeUsbTree.h"

class UsbTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CFindUsbList::GetInstance()->RemoveAll();
        CFindUsbList::GetInstance()->AddStartUpFilter();
        CRegistUsb::SetRoot(m_tree.Root().c_str());
    }
    void TearDown() override { CRegistUsb::SetRoot(""); }

    FakeUsbTree m_tree;
};
