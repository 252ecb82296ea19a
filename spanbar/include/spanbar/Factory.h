#pragma once

// Creates controls by their registered names, as a host places them.

#include <spanbar/ScrollLong.h>
#include <spanbar/spanbar_export.h>

#include <QString>
#include <QStringList>

class QWidget;

namespace SpanBar {

// "SpanBars.HScrollLong", "SpanBars.VScrollLong".
SPANBAR_EXPORT QStringList RegisteredNames();

// A new control with its initial properties, or nullptr and a reason in
// error when no control is registered under that name.
SPANBAR_EXPORT ScrollLong *CreateControl(const QString &registeredName, QWidget *parent,
                                         QString *error = nullptr);

}  // namespace SpanBar
