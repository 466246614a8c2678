// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "window/DriveList.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace window {

namespace {

// What a screen reader is told of a drive list: its name says what the list is for (« Lecteur du
// fichier à traiter »), its value is the drive it shows. Qt's own drop-down names itself by its
// current text on Linux, so that the list would be read as « / » or « C: » alone.
class DriveListAccessible : public QAccessibleWidget
{
public:
    explicit DriveListAccessible(DriveList* list) : QAccessibleWidget(list, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return list()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = list()->view()->isVisible();
        return s;
    }

    // The drop-down's list of drives, as with Qt's own drop-down.
    int childCount() const override { return 1; }

    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == list()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return QAccessibleWidget::doAction(action);
        if (list()->view()->isVisible())
            list()->hidePopup();
        else
            list()->showPopup();
    }

private:
    DriveList* list() const { return static_cast<DriveList*>(widget()); }
};

QAccessibleInterface* driveListAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1StringView(DriveList::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new DriveListAccessible(static_cast<DriveList*>(object));
    return nullptr;
}

} // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(driveListAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    view()->setAccessibleName(u"Lecteurs"_s); // the list that drops down
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::driveChanged);
}

void DriveList::setDrives(const Drives& drives, const QString& current,
                          const QSet<QString>& notAnswering)
{
    const QSignalBlocker quiet(this);
    // Updated in place where the same drives stay, so that an open drop-down keeps its place.
    bool same = count() == drives.list().size();
    for (int i = 0; same && i < count(); ++i)
        same = itemData(i).toString() == drives.list().at(i).root;
    if (!same)
        clear();
    for (int i = 0; i < drives.list().size(); ++i) {
        const Drives::Drive& drive = drives.list().at(i);
        const QString text = driveText(drive, notAnswering.contains(drive.root));
        if (same)
            setItemText(i, text);
        else
            addItem(text, drive.root);
    }
    setCurrentIndex(findData(current));
}

QString DriveList::drive() const
{
    return currentData().toString();
}

void DriveList::setDrive(const QString& drive)
{
    const int index = findData(drive);
    if (index >= 0)
        setCurrentIndex(index);
}

void DriveList::restoreDrive(const QString& drive)
{
    const QSignalBlocker quiet(this);
    setDrive(drive);
}

void DriveList::showPopup()
{
    emit aboutToShowDrives();
    QComboBox::showPopup();
}

void DriveList::setTextColour(TextColour colour)
{
    colour_ = colour;
    applyTextColour(this, colour);
}

} // namespace window
