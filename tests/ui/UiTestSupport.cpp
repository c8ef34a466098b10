#include "UiTestSupport.h"

#include <QTest>

#include "CLabelModelQuery.h"
#include "CLabelPrinterControllerFactory.h"
#include "CZPNDeviceList.h"
#include "OstraServerService.h"
#include "ProgramLocation.h"
#include "TextConversion.h"

namespace {

constexpr int kWaitMs = 60000;

QString KindWord(UiMessageKind kind)
{
    switch (kind) {
        case UiMessageKind::Information:
            return QStringLiteral("information");
        case UiMessageKind::Warning:
            return QStringLiteral("warning");
        case UiMessageKind::Error:
            break;
    }
    return QStringLiteral("error");
}

}  // namespace

MessageRecorder::MessageRecorder()
{
    SetUiMessagePresenter([this](UiMessageKind kind, const QString& text) {
        m_messages << KindWord(kind) + QStringLiteral(": ") + text;
    });
}

MessageRecorder::~MessageRecorder()
{
    SetUiMessagePresenter(nullptr);
}

ServiceFixture::ServiceFixture(const std::string& iniText, IMessageSink* sink)
{
    SetSystemCodePage("CP1252");
    XStringAList& vendors = CZPNDeviceList::GetInstance()->GetVendorFilter();
    if (vendors.Find(CZPNDeviceList::kLabelVendor) < 0) vendors.Add(CZPNDeviceList::kLabelVendor);
    m_emulator.Start();
    std::string text = iniText;
    const std::string placeholder = "{emulator}";
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder))
        text.replace(at, placeholder.size(), m_emulator.GetPortName().GetBuffer());
    m_home.Write(COstraServerConfig::kIniFileName, text);
    SetProgramHome(m_home.Path().c_str());
    m_config.Load();

    OstraServerService* service = OstraServerService::GetInstance();
    m_pFactory = std::make_unique<CLabelPrinterControllerFactory>(service->GetResultStore(),
                                                                  sink != nullptr ? *sink : m_sink);
    service->Attach(m_config, m_pFactory.get());
    m_pModelQuery = std::make_unique<CLabelModelQuery>();
    service->SetModelQuery(m_pModelQuery.get());
    service->InitDevices();
}

ServiceFixture::~ServiceFixture()
{
    OstraServerService::ReleaseInstance();
    m_pFactory.reset();
    m_pModelQuery.reset();
}

std::string ServiceFixture::ReadIni() const
{
    return TempFolder::Read(m_home.File(COstraServerConfig::kIniFileName));
}

int ServiceFixture::FreePort()
{
    CLabelPrinterEmulator listener;
    listener.Start();
    const int port = listener.GetPort();
    listener.Stop();
    return port;
}

bool WaitForUi(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, kWaitMs);
}
