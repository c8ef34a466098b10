// The message boxes of the desktop windows: modal, on top of other windows, titled with the product
// name. Tests replace the presenter so that a message is recorded instead of waiting for a click.
// User-interface thread only.
#pragma once

#include <QString>
#include <functional>

class QWidget;

enum class UiMessageKind { Information, Warning, Error };

// Shows the text in a box of its kind and returns once the user has closed it.
void ShowUiMessage(QWidget* parent, UiMessageKind kind, const QString& text);

// Replaces the boxes by a function (an empty function restores them).
using UiMessagePresenter = std::function<void(UiMessageKind kind, const QString& text)>;
void SetUiMessagePresenter(UiMessagePresenter presenter);
