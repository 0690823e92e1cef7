/*
 * Shows two schedule lists side by side, one for connecting and one for disconnecting, and moves
 * their masks to and from the scenarios object. Reload fills both lists from a successful load,
 * and Write collects both and saves them together. The opener function hands out a window only
 * after its first Reload has succeeded.
 */
#include "Unit13.h"

#include "ControllerConfigRecords.h"
#include "HeaderPanel.h"
#include "MessageBoxes.h"
#include "ScheduleListUnit.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The list arrives without a parent; adding it to the box's layout makes the box its owner, and
// the form takes over the box in the same way.
QWidget* panel(const QString& label, const char* name, TScheduleList* list)
{
    auto* box = new QWidget;
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new QLabel(label));
    layout->addWidget(list, 1);
    return box;
}

} // namespace

TForm13::TForm13(QWidget* owner)
    : QWidget(owner), m_header(new THeaderPanel(this)), m_start(new TScheduleList), m_stop(new TScheduleList)
{
    setObjectName(QStringLiteral("Form13"));
    setWindowTitle(QStringLiteral("Сценарии GPRS соединений"));
    resize(640, 400);
    m_start->SetAcceptFullWildcard(true);
    m_start->SetSpecialEditVisible(false);
    m_stop->SetSpecialEditVisible(false);
    auto* lists = new QHBoxLayout;
    lists->addWidget(panel(QStringLiteral("Установка GPRS соединения"), "pnlStart", m_start));
    lists->addWidget(panel(QStringLiteral("Отключение GPRS соединения"), "pnlStop", m_stop));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addLayout(lists, 1);
    m_header->SetDevNameText(Primary.Name);
    m_header->ShowUpdateTimeNow();
}

bool TForm13::Reload()
{
    // The window stays disabled while loading, so the lists cannot be edited under the load. Each
    // way out below enables it again, the failing ones before their message box.
    setEnabled(false);
    bool found = false;
    try {
        found = m_scenarios.Load();
    } catch (std::exception& error) {
        setEnabled(true);
        ShowV730Error(this, error, QStringLiteral("Не удалось выполнить загрузку конфигурации."));
        return false;
    }
    // Load can finish without an exception and still find nothing to edit; the lists then keep the
    // masks they had.
    if (!found) {
        setEnabled(true);
        MessageBoxText(this, windowTitle(), TGprsScenarios::NoServiceText(), MB_OK | MB_ICONERROR);
        return false;
    }
    m_start->SetMasks(m_scenarios.OnMasks());
    m_stop->SetMasks(m_scenarios.OffMasks());
    m_header->SetDevNameText(Primary.Name);
    setEnabled(true);
    return true;
}

void TForm13::Refresh()
{
    // A refresh that arrives while a load is still running is dropped, not queued.
    if (!m_scenarios.Loading())
        Reload();
}

void TForm13::Write()
{
    QStringList on;
    QStringList off;
    m_start->GetMasks(on);
    m_stop->GetMasks(off);
    // Both lists go in one call, so a change to either one saves the pair.
    if (m_scenarios.Save(on, off))
        MessageBoxText(this, windowTitle(), QStringLiteral("Данные записаны успешно!"), MB_OK | MB_ICONINFORMATION);
    else
        MessageBoxText(this, windowTitle(), QStringLiteral("Ошибка записи данных!"), MB_OK | MB_ICONERROR);
}

QWidget* ShowGprsScenariosForm()
{
    auto* window = new TForm13;
    if (!window->Reload()) {
        // The window has not been shown or given to anyone yet, so it is deleted directly.
        delete window;
        return nullptr;
    }
    // From here on closing the window frees it; the caller must not keep the pointer past that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
