/*
 * Routes a message to the installed presenter function or, while that is empty, as at start, to a
 * modal Qt box.
 */
#include "UiMessageBox.h"

#include <QMessageBox>

#include "OstraVersion.h"

namespace {

UiMessagePresenter& Presenter()
{
    // Constructed on first use, so initialization order between source files cannot matter.
    static UiMessagePresenter presenter;
    return presenter;
}

}  // namespace

void ShowUiMessage(QWidget* parent, UiMessageKind kind, const QString& text)
{
    // An installed presenter replaces the box entirely and never receives the parent.
    if (Presenter()) {
        Presenter()(kind, text);
        return;
    }
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == UiMessageKind::Warning) icon = QMessageBox::Warning;
    if (kind == UiMessageKind::Error) icon = QMessageBox::Critical;
    QMessageBox box(icon, QStringLiteral(OSTRA_PRODUCT_NAME), text, QMessageBox::Ok, parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

void SetUiMessagePresenter(UiMessagePresenter presenter)
{
    Presenter() = std::move(presenter);
}
