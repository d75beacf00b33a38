// Checking a window's named controls: where each stands, its name for assistive tools and
// the text it shows.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QtTest>

#include <initializer_list>

namespace qmr::test {

/// One named control: its place in its parent and the text it shows (nullptr: not checked).
struct ControlPlace {
    const char* name;
    QRect place;
    const char* text = nullptr;
};

/// Checks each control under `window`: found by its object name, at its place, with the same
/// accessible name and, where given, showing its text (a button's, a label's unless it shows a
/// picture, a line edit's, a combo box's current item). A difference fails the running test;
/// the caller returns when `QTest::currentTestFailed()`.
inline void checkControlPlaces(const QWidget* window, std::initializer_list<ControlPlace> controls) {
    for (const ControlPlace& c : controls) {
        const QWidget* widget = window->findChild<QWidget*>(QString::fromUtf8(c.name));
        QVERIFY2(widget, c.name);
        QCOMPARE(widget->geometry(), c.place);
        QCOMPARE(widget->accessibleName(), QString::fromUtf8(c.name));
        if (!c.text) continue;
        QString shown;
        if (auto* label = qobject_cast<const QLabel*>(widget)) {
            if (!label->pixmap().isNull()) continue;
            shown = label->text();
        }
        if (auto* button = qobject_cast<const QAbstractButton*>(widget)) shown = button->text();
        if (auto* edit = qobject_cast<const QLineEdit*>(widget)) shown = edit->text();
        if (auto* combo = qobject_cast<const QComboBox*>(widget)) shown = combo->currentText();
        QCOMPARE(shown, QString::fromUtf8(c.text));
    }
}

}  // namespace qmr::test
