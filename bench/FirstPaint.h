#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <unistd.h>

// Ends the process as soon as the watched window has been painted once, so that what is timed
// runs from the process start to the window shown and painted, without the teardown.
class FirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, [] { ::_exit(0); });
        return false;
    }
};
