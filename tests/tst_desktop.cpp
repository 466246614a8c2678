// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "WindowTestSupport.h"

#include "window/DrawingSurface.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

using namespace testing;

// The program as a desktop application: the keyboard alone, a screen reader, drag and drop.
class TestDesktop : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Takes every message the window would show, instead of a dialog, so tests can read each
    // message's title, text and style.
    Recorder messages_;
    // A fresh window for each test, made in init and destroyed in cleanup; some tests replace it
    // with one started on another folder or with other drives.
    std::unique_ptr<Varnel_Entier> w_;

    QString path(const QString& name) const { return dir_.filePath(name); }

    QString focused() const
    {
        // Gives an empty name when no widget has the focus, so a comparison fails plainly instead
        // of dereferencing null.
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // A failed QVERIFY returns from this helper only, not from the calling test, so the test
        // goes on and fails at its next comparison.
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }

    void type(const QString& text)
    {
        QVERIFY(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), text);
    }

    // Drags the data over the window and drops it there if the window accepts it, as Qt does;
    // whether the drop was taken. Anything to run between the two is given as `meanwhile`.
    bool drop(const QMimeData& data, const std::function<void()>& meanwhile = {})
    {
        // Both events are placed at the centre of the whole-contour plot, which lies inside the
        // window.
        const QPoint at = ui(*w_).Trace_Out->geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_.get(), &enter);
        // As with Qt, a drag whose enter event is refused is never followed by a drop.
        if (!enter.isAccepted())
            return false;
        // For example, removing the dragged file after the drag was accepted but before the drop.
        if (meanwhile)
            meanwhile();
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_.get(), &dropped);
        return dropped.isAccepted();
    }

private slots:
    // The fixture tree is built once for all tests: a half contour, a title-only file, a non-DAT
    // file, an output folder, a folder with a DAT name, a subfolder holding a capitalised DAT
    // file, and an empty folder.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        writeFile(path(u"demi.dat"_s), fixture("demi_exemple.dat"));
        // Only a title line, no points: loading it gives a half contour of 0 points.
        writeFile(path(u"autre.dat"_s), "Varnel : 1 x 2 - a\r\n");
        writeFile(path(u"notes.txt"_s), "texte");
        QVERIFY(QDir(dir_.path()).mkpath(u"Sortie"_s));
        QVERIFY(QDir(dir_.path()).mkpath(u"sous/PROFIL.DAT"_s)); // a folder with a DAT name
        writeFile(path(u"sous/interne.DAT"_s), "Varnel : 1 x 2 - interne\r\n");
        QVERIFY(QDir(dir_.path()).mkpath(u"vide"_s));
    }

    void init()
    {
        // Each window starts on the temporary folder, so its file lists show the fixtures.
        w_ = showWindow(dir_.path(), messages_);
        QVERIFY(w_);
        w_->activateWindow();
        // Key clicks go to the focus widget, which an inactive window may not have.
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    }

    void cleanup() { w_.reset(); }

    // The tab order itself is under test: each Tab must land on the next control of the load,
    // generate, choose folder, name and save sequence.
    void wholePathWithTheKeyboardAlone()
    {
        QCOMPARE(focused(), u"Drv_In"_s);
        key(Qt::Key_Tab);
        QCOMPARE(focused(), u"Dir_In"_s);
        key(Qt::Key_Tab);
        QCOMPARE(focused(), u"File_In"_s);
        // Typing in the list selects the first entry whose name begins with the text, which arms
        // Fichier_In without loading it.
        type(u"demi"_s);
        QCOMPARE(w_->state().Fichier_In, native(path(u"demi.dat"_s)));
        key(Qt::Key_Return); // loads, as a double-click does
        QCOMPARE(ui(*w_).Lbl_Commentaire_Fichier->text(), u"Varnel : 12 x 90 - profil d'essai"_s);
        key(Qt::Key_Tab);
        QCOMPARE(focused(), u"Bt_Charge"_s);
        key(Qt::Key_Tab);
        QCOMPARE(focused(), u"Bt_Process"_s);
        key(Qt::Key_Return);
        // Generating proposes the output name built from the rewritten title.
        QCOMPARE(ui(*w_).Txt_File_Out->text(), u"Varnel entier 12 x 180.dat"_s);
        key(Qt::Key_Tab);
        QCOMPARE(focused(), u"Drv_Out"_s);
        key(Qt::Key_Tab);
        QCOMPARE(focused(), u"Dir_Out"_s);
        type(u"Sortie"_s);
        // Return on the folder list opens the typed folder, and the output file list follows it.
        key(Qt::Key_Return); // opens the folder
        QCOMPARE(ui(*w_).Dir_Out->path(), path(u"Sortie"_s));
        QCOMPARE(ui(*w_).File_Out->folder(), path(u"Sortie"_s));
        key(Qt::Key_Tab);
        QCOMPARE(focused(), u"File_Out"_s);
        key(Qt::Key_Tab);
        QCOMPARE(focused(), u"Txt_File_Out"_s);
        // Ctrl+A selects the proposed name so the typed one replaces it rather than being
        // appended.
        key(Qt::Key_A, Qt::ControlModifier);
        type(u"au clavier.dat"_s);
        key(Qt::Key_Tab);
        QCOMPARE(focused(), u"Bt_Sauve"_s);
        // Space presses the focused save button.
        key(Qt::Key_Space);

        // The save report must be the only message of the whole keyboard path.
        QCOMPARE(messages_.shown.size(), 1);
        QCOMPARE(messages_.shown[0].text, u"Sauvegarde de  31 points effectuée"_s);
        QFile written(path(u"Sortie/au clavier.dat"_s));
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The file is written under the typed name in the chosen folder, byte for byte the
        // reference fixture.
        QCOMPARE(written.readAll(), fixture("entier_exemple.dat"));
    }

    // Enter loads the entry under the keyboard cursor, which Qt leaves unselected when the list
    // gets the focus or is filled again: it is selected first, as a double-click would.
    void enterActsOnTheEntryUnderTheCursor_data()
    {
        QTest::addColumn<QString>("selectedBefore"); // in the start folder, or none
        QTest::addColumn<QString>("folderOpened");   // a subfolder opened then, or none
        QTest::addColumn<QString>("loaded");         // what Enter loads, or nothing
        QTest::addColumn<QString>("comment");
        QTest::newRow("focus by Tab")
            << QString() << QString() << u"autre.dat"_s << u"Varnel : 1 x 2 - a"_s;
        QTest::newRow("subfolder opened after a selection")
            << u"demi.dat"_s << u"sous"_s << u"sous/interne.DAT"_s << u"Varnel : 1 x 2 - interne"_s;
        // An empty folder gives Enter nothing to load: the window must stay as it was.
        QTest::newRow("empty list") << u"demi.dat"_s << u"vide"_s << QString() << QString();
    }

    void enterActsOnTheEntryUnderTheCursor()
    {
        QFETCH(QString, selectedBefore);
        QFETCH(QString, folderOpened);
        QFETCH(QString, loaded);
        QFETCH(QString, comment);
        // A selection made in the start folder before a subfolder is opened must not carry into
        // the new listing.
        if (!selectedBefore.isEmpty())
            QVERIFY(clickEntry(ui(*w_).File_In, selectedBefore));
        if (!folderOpened.isEmpty())
            QVERIFY(doubleClickEntry(ui(*w_).Dir_In, folderOpened));
        // The focus is put on the drive list by a mouse reason, then two Tabs bring it to File_In,
        // so the list gets the focus by Tab with no entry selected.
        ui(*w_).Drv_In->setFocus(Qt::MouseFocusReason);
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        QCOMPARE(focused(), u"File_In"_s);
        QVERIFY(ui(*w_).File_In->selectedName().isEmpty());
        // The state and the armed file are kept to show that Enter on an empty list changes
        // nothing.
        const QString before = describe(*w_);
        const QString armed = w_->state().Fichier_In;

        key(Qt::Key_Return);
        // No row may show a message, whether Enter loads something or not.
        QVERIFY(messages_.shown.isEmpty());
        if (loaded.isEmpty()) {
            QCOMPARE(describe(*w_), before);
            QCOMPARE(w_->state().Fichier_In, armed);
            return;
        }
        // After Enter, the entry under the cursor is both selected and loaded.
        QCOMPARE(w_->state().Fichier_In, native(path(loaded)));
        QCOMPARE(ui(*w_).File_In->selectedName(), QFileInfo(loaded).fileName());
        QCOMPARE(ui(*w_).Lbl_Commentaire_Fichier->text(), comment);
        // The same state string as after a double-click load of a half contour.
        QCOMPARE(describe(*w_),
                 u"charge on, process on, sortie fermée, indicateurs [Generer], commentaire"_s);
    }

    // Whatever the user does, the highlighted entry of a file list is the choice in force: the
    // file that Bt_Charge loads, the name that Txt_File_Out received.
    void theChosenEntryStaysHighlighted_data()
    {
        QTest::addColumn<bool>("output");
        QTest::addColumn<QString>("action");
        // Two lists by four actions: eight rows.
        for (bool output : {false, true}) {
            for (const char* action : {"click on empty space", "Ctrl+click on the entry",
                                       "Ctrl+Space", "drag to empty space"}) {
                QTest::addRow("%s, %s", output ? "File_Out" : "File_In", action)
                    << output << QString::fromLatin1(action);
            }
        }
    }

    void theChosenEntryStaysHighlighted()
    {
        QFETCH(bool, output);
        QFETCH(QString, action);
        FileList* list = output ? ui(*w_).File_Out : ui(*w_).File_In;
        // The output list is reached as a user would reach it: a file is selected, loaded and
        // generated first.
        if (output) {
            QVERIFY(ui(*w_).File_In->selectName(u"demi.dat"_s));
            QVERIFY(press(ui(*w_).Bt_Charge));
            QVERIFY(press(ui(*w_).Bt_Process));
        }
        QVERIFY(clickEntry(list, u"demi.dat"_s));
        const QPoint onEntry = itemRect(list, u"demi.dat"_s).center();
        // A point in the entry's column three pixels above the viewport's bottom; the QVERIFY
        // below makes sure no entry lies there.
        const QPoint empty(onEntry.x(), list->viewport()->height() - 3);
        QVERIFY(!list->indexAt(empty).isValid());
        const QString before = describe(*w_);

        // Each action is one that would clear or toggle the selection of a plain Qt list.
        if (action == u"click on empty space") {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
        } else if (action == u"Ctrl+click on the entry") {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, onEntry);
        } else if (action == u"Ctrl+Space") {
            list->setFocus();
            key(Qt::Key_Space, Qt::ControlModifier);
        } else {
            // A press on the entry dragged to empty space, released there.
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, onEntry);
            QTest::mouseMove(list->viewport(), empty);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, empty);
        }
        QCOMPARE(list->selectedName(), u"demi.dat"_s);
        // Besides the selection, the whole window state must be as it was before the action.
        QCOMPARE(describe(*w_), before);
        // The output list's choice is the name in Txt_File_Out; the input list's is the armed
        // file.
        if (output)
            QCOMPARE(ui(*w_).Txt_File_Out->text(), u"demi.dat"_s);
        else
            QCOMPARE(w_->state().Fichier_In, native(path(u"demi.dat"_s)));
    }

    void accessibleNames_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        // Each control, by object name, with the accessible name a screen reader must announce.
        const std::pair<const char16_t*, const char16_t*> names[] = {
            {u"Label1", u"Fichier à traiter"},
            {u"Lbl_Commentaire_Fichier", u"Commentaire du fichier"},
            {u"Drv_In", u"Lecteur du fichier à traiter"},
            {u"Dir_In", u"Dossier du fichier à traiter"},
            {u"File_In", u"Fichiers à traiter"},
            {u"Trace_In", u"Tracé du demi-varnel"},
            {u"Trace_Out", u"Tracé du varnel entier"},
            {u"Img_Charger", u"Étape suivante : charger"},
            {u"Bt_Charge", u"Charger le fichier Demi-Varnel"},
            {u"Img_Generer", u"Étape suivante : générer"},
            {u"Bt_Process", u"Générer le fichier Varnel Entier"},
            {u"Label2", u"Fichier à sauver"},
            {u"Drv_Out", u"Lecteur du fichier à sauver"},
            {u"Dir_Out", u"Dossier du fichier à sauver"},
            {u"File_Out", u"Fichiers du dossier de sauvegarde"},
            {u"Img_Sauver", u"Étape suivante : sauver"},
            {u"Bt_Sauve", u"Sauver le fichier"},
            {u"Txt_File_Out", u"Nom du fichier à sauver"},
        };
        // The object names are plain ASCII, so their Latin-1 form serves as the row tag.
        for (const auto& [control, name] : names)
            QTest::newRow(QString::fromUtf16(control).toLatin1())
                << QString::fromUtf16(control) << QString::fromUtf16(name);
    }

    void accessibleNames()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        auto* widget = w_->findChild<QWidget*>(control);
        QVERIFY(widget);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(widget->accessibleName(), name);
        // The name must be the same through the widget and through its accessible interface.
        QCOMPARE(accessible->text(QAccessible::Name), name);
        // Only the drive lists, the combo boxes here, go on to the value, label and popup checks.
        if (accessible->role() != QAccessible::ComboBox)
            return;
        // A drive list says what it is for by its name and which drive it shows by its value,
        // and drops down for a screen reader's user as for anyone.
        auto* drives = qobject_cast<DriveList*>(widget);
        QVERIFY(drives);
        QVERIFY(!drives->currentText().isEmpty());
        QCOMPARE(accessible->text(QAccessible::Value), drives->currentText());
        QStringList labels;
        // Each drive list must have exactly one label relation: the heading of its side of the
        // window.
        for (const auto& [other, relation] : accessible->relations(QAccessible::Label))
            labels << other->text(QAccessible::Name);
        QCOMPARE(labels, QStringList{control == u"Drv_In" ? u"Fichier à traiter"_s
                                                          : u"Fichier à sauver"_s});
        // The popup list is the only accessible child, named as a list of drives.
        QCOMPARE(accessible->childCount(), 1);
        QCOMPARE(accessible->child(0)->object(), drives->view());
        QCOMPARE(accessible->child(0)->text(QAccessible::Name), u"Lecteurs"_s);
        // The drive list is enabled first, whatever the window left it as, so the action has a
        // list to open.
        drives->setEnabled(true);
        QVERIFY(accessible->actionInterface());
        // The same show-menu action opens the popup, and later closes it.
        accessible->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        // The popup may appear only once events are processed, so QTRY polls until it is visible
        // or the timeout ends.
        QTRY_VERIFY(drives->view()->isVisible());
        QVERIFY(accessible->state().expanded);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(!drives->view()->isVisible());
    }

    // F1, wherever the focus is: the program's version, copyright, licence and absence of
    // warranty, in a box of its own; nothing else changes.
    void aboutOnF1()
    {
        const QString before = describe(*w_);
        // One control on each side; messages are cleared on each pass so each F1 press is counted
        // alone.
        for (QWidget* focus : {static_cast<QWidget*>(ui(*w_).File_In),
                               static_cast<QWidget*>(ui(*w_).Txt_File_Out)}) {
            messages_.shown.clear();
            focus->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
            QCOMPARE(messages_.shown.size(), 1);
            const Message& about = messages_.shown[0];
            QCOMPARE(about.title, u"À propos de Varnel entier"_s);
            QCOMPARE(about.style, MessageStyle::Plain);
            // The first line is the program's name and kVersion without its first character.
            QVERIFY2(about.text.startsWith(u"Varnel entier "_s +
                                           QString::fromUtf16(contour::kVersion).sliced(1) + u'\n'),
                     qPrintable(about.text));
            for (const QString& said :
                 {u"Copyright © 2026 Les auteurs de Varnel entier."_s,
                  u"GNU GPL version 3 ou ultérieure"_s,
                  u"Il n'y a AUCUNE GARANTIE, dans les limites permises par la loi."_s})
                QVERIFY2(about.text.contains(said), qPrintable(about.text));
        }
        // After both boxes, the window state is unchanged.
        QCOMPARE(describe(*w_), before);
    }

    void plotsSayWhatTheyShow()
    {
        const auto description = [](QWidget* widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
        };
        // Before any load, the input plot describes itself as empty.
        QCOMPARE(description(ui(*w_).Trace_In), u"Vide"_s);
        QVERIFY(ui(*w_).File_In->selectName(u"demi.dat"_s));
        QVERIFY(press(ui(*w_).Bt_Charge));
        QCOMPARE(description(ui(*w_).Trace_In), u"Demi-varnel de 20 points, tracé en bleu"_s);
        QCOMPARE(description(ui(*w_).Trace_Out), u"Vide"_s);
        QCOMPARE(description(ui(*w_).Lbl_Commentaire_Fichier),
                 u"Varnel : 12 x 90 - profil d'essai"_s);
        QVERIFY(press(ui(*w_).Bt_Process));
        QCOMPARE(description(ui(*w_).Trace_Out), u"Varnel entier de 31 points, tracé en rouge"_s);
        QVERIFY(ui(*w_).File_In->selectName(u"autre.dat"_s));
        QVERIFY(press(ui(*w_).Bt_Charge));
        // The title-only file gives 0 points, and the whole contour built earlier is cleared.
        QCOMPARE(description(ui(*w_).Trace_In), u"Demi-varnel de 0 points, tracé en bleu"_s);
        QCOMPARE(description(ui(*w_).Trace_Out), u"Vide"_s);
    }

    void droppingADatFileSelectsIt()
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path(u"sous/interne.DAT"_s))});
        // A single existing DAT file in another folder is accepted: its folder is opened and the
        // file selected.
        QVERIFY(drop(data));
        QCOMPARE(ui(*w_).Dir_In->path(), path(u"sous"_s));
        QCOMPARE(ui(*w_).File_In->folder(), path(u"sous"_s));
        QCOMPARE(ui(*w_).File_In->selectedName(), u"interne.DAT"_s);
        QCOMPARE(w_->state().Fichier_In, native(path(u"sous/interne.DAT"_s)));
        // Dropping selects and arms the file without loading it: only the load step is enabled.
        QCOMPARE(describe(*w_),
                 u"charge on, process off, sortie fermée, indicateurs [Charger], placeholder"_s);
        // Dropped again: chosen again, as a click on the selected name would.
        QVERIFY(press(ui(*w_).Bt_Charge));
        QVERIFY(drop(data));
        QCOMPARE(
            describe(*w_),
            u"charge on, process on, sortie fermée, indicateurs [Charger Generer], commentaire"_s);
    }

    // A file made in the folder shown after it was listed is listed when dropped, and chosen.
    void droppingANewFileOfTheFolderShown()
    {
        // The window starts on an empty folder and the file is made there after the list was
        // filled.
        QTemporaryDir fresh;
        w_ = showWindow(fresh.path(), messages_);
        QVERIFY(w_);
        const QString made = fresh.filePath(u"nouveau.dat"_s);
        writeFile(made, "Varnel : 1 x 2 - nouveau\r\n");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(made)});
        QVERIFY(drop(data));
        QCOMPARE(ui(*w_).File_In->selectedName(), u"nouveau.dat"_s);
        QCOMPARE(w_->state().Fichier_In, native(made));
        QCOMPARE(describe(*w_),
                 u"charge on, process off, sortie fermée, indicateurs [Charger], placeholder"_s);
        // Events still queued are run, to check that no message is posted after the drop.
        QTest::qWait(0);
        QVERIFY(messages_.shown.isEmpty());
    }

    // The drag was accepted, so a drop that cannot be honoured says why, once the drop is over.
    void aDropThatCannotBeHonouredSaysWhy()
    {
        // The file exists while it is dragged; the `meanwhile` step removes it before the drop.
        const QString doomed = path(u"sous/disparu.dat"_s);
        writeFile(doomed, "Varnel : 1 x 2 - disparu\r\n");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(doomed)});
        const QString before = describe(*w_);
        QVERIFY(!drop(data, [&] { QVERIFY(QFile::remove(doomed)); }));
        // The message must not come during the drop; QTRY_COMPARE then waits for it from the event
        // loop.
        QVERIFY(messages_.shown.isEmpty()); // not inside the drop
        QTRY_COMPARE(messages_.shown.size(), 1);
        QCOMPARE(messages_.shown[0],
                 contour::critical(
                     QStringLiteral("Le fichier « %1 » ne peut pas être choisi : il n'existe pas "
                                    "ou plus.")
                         .arg(native(doomed)),
                     u"Dépôt impossible"_s));
        QCOMPARE(describe(*w_), before);
        // The input folder is compared in its cleaned form: the refused drop must not move it to
        // the subfolder.
        QCOMPARE(ui(*w_).Dir_In->path(), QDir::cleanPath(dir_.path()));
    }

    void droppingOnAnotherDriveChangesTheDrive()
    {
        const QString stick = path(u"sous"_s);
        // The window is built directly with two drives, the test folder's root and the subfolder
        // standing for a second drive, and the test folder as start.
        w_ = std::make_unique<Varnel_Entier>(
            Drives({{driveRootOf(stick), QString()}, {stick, QString()}}, dir_.path()), &messages_);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(stick + u"/interne.DAT"_s)});
        QVERIFY(drop(data));
        // Dropping a file of the second drive switches the drive list to it, then its folder and
        // entry.
        QCOMPARE(ui(*w_).Drv_In->drive(), stick);
        QCOMPARE(ui(*w_).Dir_In->path(), stick);
        QCOMPARE(ui(*w_).File_In->selectedName(), u"interne.DAT"_s);
    }

    // Each row is a drag that the window must refuse at its enter event.
    void otherDropsAreRefused_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        const auto local = [this](const char16_t* name) {
            return QUrl::fromLocalFile(path(QString::fromUtf16(name)));
        };
        QTest::newRow("two files")
            << QList<QUrl>{local(u"demi.dat"), local(u"autre.dat")} << QString();
        QTest::newRow("not a DAT file") << QList<QUrl>{local(u"notes.txt")} << QString();
        QTest::newRow("a folder with a DAT name")
            << QList<QUrl>{local(u"sous/PROFIL.DAT")} << QString();
        QTest::newRow("a missing file") << QList<QUrl>{local(u"absent.dat")} << QString();
        QTest::newRow("a remote file")
            << QList<QUrl>{QUrl(u"https://example.org/demi.dat"_s)} << QString();
        // Plain text holding a path, with no URLs, is refused like the rest.
        QTest::newRow("text") << QList<QUrl>{} << path(u"demi.dat"_s);
    }

    void otherDropsAreRefused()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        // A file is selected and loaded first, so a refused drop has a state to leave untouched.
        QVERIFY(ui(*w_).File_In->selectName(u"demi.dat"_s));
        QVERIFY(press(ui(*w_).Bt_Charge));
        const QString before = describe(*w_);
        QMimeData data;
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!text.isEmpty())
            data.setText(text);
        QVERIFY(!drop(data));
        QCOMPARE(describe(*w_), before);
        // The folder, the armed file, the selection and the message list must all stay as they
        // were.
        QCOMPARE(ui(*w_).Dir_In->path(), QDir::cleanPath(dir_.path()));
        QCOMPARE(w_->state().Fichier_In, native(path(u"demi.dat"_s)));
        QCOMPARE(ui(*w_).File_In->selectedName(), u"demi.dat"_s);
        QVERIFY(messages_.shown.isEmpty());
    }

    // A file handed to the program: the window, started on the file's folder as the program
    // does, selects it and loads it as a double-click would, or says why it cannot.
    void openingAFileHandedToTheProgram_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("title"); // of the one message, if any
        QTest::addColumn<QString>("text");  // or the comment shown, when loaded
        QTest::newRow("a half contour")
            << u"demi.dat"_s
            << u"charge on, process on, sortie fermée, indicateurs [Generer], "
               "commentaire"_s
            << QString() << u"Varnel : 12 x 90 - profil d'essai"_s;
        QTest::newRow("a name in capitals, in a subfolder")
            << u"sous/interne.DAT"_s
            << u"charge on, process on, sortie fermée, indicateurs [Generer], commentaire"_s
            << QString() << u"Varnel : 1 x 2 - interne"_s;
        QTest::newRow("not a half contour: the load refuses it")
            << u"etranger.dat"_s
            << u"charge off, process off, sortie fermée, indicateurs [], placeholder"_s
            << u"Impossible de continuer"_s
            << u"Fichier non issu de Vevozed v2.1.1 ou supérieure"_s;
        QTest::newRow("missing")
            << u"absent.dat"_s
            << u"charge off, process off, sortie fermée, indicateurs [], placeholder"_s
            << u"Ouverture impossible"_s
            << u"Le fichier « %1 » ne peut pas être ouvert : il n'existe pas ou plus."_s;
        QTest::newRow("not a DAT file")
            << u"notes.txt"_s
            << u"charge off, process off, sortie fermée, indicateurs [], placeholder"_s
            << u"Ouverture impossible"_s
            << u"Le fichier « %1 » ne peut pas être ouvert : seuls les fichiers « *.dat » "
               "peuvent être chargés."_s;
        QTest::newRow("a folder named like a DAT file")
            << u"sous/PROFIL.DAT"_s
            << u"charge off, process off, sortie fermée, indicateurs [], placeholder"_s
            << u"Ouverture impossible"_s
            << u"Le fichier « %1 » ne peut pas être ouvert : ce n'est pas un fichier "
               "ordinaire."_s;
    }

    void openingAFileHandedToTheProgram()
    {
        QFETCH(QString, file);
        QFETCH(QString, state);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // A file whose first line is not a Varnel title, written for the row that opens it.
        writeFile(path(u"etranger.dat"_s), "Profil : 12 x 90\r\n0 0\r\n");
        const QString full = path(file);
        const QFileInfo info(full);
        // A window is started on the file's folder when it is a regular file, else on the test
        // folder, as the program does.
        const QString folder = info.isFile() ? info.absolutePath() : QDir::cleanPath(dir_.path());
        w_ = showWindow(folder, messages_);
        QVERIFY(w_);
        w_->openFile(full);
        QCOMPARE(describe(*w_), state);
        // Both folder lists start on the same folder.
        QCOMPARE(ui(*w_).Dir_In->path(), folder);
        QCOMPARE(ui(*w_).Dir_Out->path(), folder);
        if (title.isEmpty()) {
            QVERIFY(messages_.shown.isEmpty());
            QCOMPARE(w_->state().Fichier_In, native(full));
            QCOMPARE(ui(*w_).File_In->selectedName(), info.fileName());
            // After a load, the file list holds the focus.
            QVERIFY(ui(*w_).File_In->hasFocus());
            QCOMPARE(ui(*w_).Lbl_Commentaire_Fichier->text(), text);
            return;
        }
        QCOMPARE(messages_.shown.size(), 1);
        QCOMPARE(messages_.shown[0].title, title);
        // Rows whose text holds %1 expect the native form of the full path there.
        QCOMPARE(messages_.shown[0].text, text.contains(u"%1") ? text.arg(native(full)) : text);
    }
};

// Unlike the data path test, this one needs an application object, since it shows widgets.
QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
