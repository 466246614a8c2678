// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#include "NotRunHere.h"
#include "WindowTestSupport.h"

#include "contour/DatReader.h"

#include "window/DrawingSurface.h"
#include "window/DriveList.h"
#include "window/FileList.h"
#include "window/FolderList.h"
#include "window/Varnel_Entier.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <initializer_list>
#include <memory>

using namespace Qt::StringLiterals;

using namespace window;
using namespace testing;

namespace {

// Whether a colour stands within a pixel of a point of the image.
bool colourNear(const QImage& image, QPointF at, const QColor& colour)
{
    // The 3×3 block around the truncated point is searched, to absorb rounding between user
    // coordinates and drawn pixels. Points outside the image are skipped before pixelColor is
    // read.
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            const QPoint p(int(at.x()) + dx, int(at.y()) + dy);
            if (image.rect().contains(p) && image.pixelColor(p) == colour)
                return true;
        }
    }
    return false;
}

// User coordinates of the two surfaces to pixels of their drawing areas.
QPointF inPixels(float x, float y)
{
    // This maps onto Trace_In's 246×126 area. x runs from -0.05 to 1.05 across 246 pixels. y runs
    // from 0.05 at the top down to -0.55 at the bottom, and is flipped because pixel rows grow
    // downward. For example, (0, 0) maps to (11.18, 10.5).
    return {(x + 0.05) * 246 / 1.1, (y - 0.05) * 126 / -0.6};
}
QPointF outPixels(float x, float y)
{
    // This maps onto Trace_Out's 246×246 area, with the same x range and y from 0.55 down to
    // -0.55. (0, 0) maps to (11.18, 123), the vertical middle.
    return {(x + 0.05) * 246 / 1.1, (y - 0.55) * 246 / -1.1};
}

} // namespace

// A real window is driven through its widgets. The fixture files are written once into dir_, and
// each test gets a new window from init that cleanup destroys.
class TestWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Every window built here shows its messages into this recorder instead of real boxes, and
    // tests read them back from its shown list.
    Recorder messages_;
    std::unique_ptr<Varnel_Entier> w_;

    // This builds the full path of a fixture inside the temporary folder.
    QString path(const QString& name) const { return dir_.filePath(name); }
    // The root folder of the temporary folder's disk: "/" or "C:/".
    QString root() const { return driveRootOf(dir_.path()); }
    // The drive the system offers for the temporary folder.
    QString drive() const { return systemDriveOf(dir_.path()); }

    // The entry is clicked in the input file list. The name goes into the failure text so that a
    // missing entry is easy to spot.
    void select(const QString& name)
    {
        QVERIFY2(clickEntry(ui(*w_).File_In, name), qPrintable(name));
    }

    void doubleClick(QAbstractItemView* list, const QString& name)
    {
        QVERIFY2(doubleClickEntry(list, name), qPrintable(name));
    }

    void click(QPushButton* button) { QVERIFY2(press(button), qPrintable(button->objectName())); }

    // Each action is a verb, the text before the first blank, followed by a name that may itself
    // hold blanks, as in "select demi.dat". "open" double-clicks, which the state table shows also
    // loads. An unknown verb fails the test rather than being ignored.
    void run(const QStringList& actions)
    {
        for (const QString& action : actions) {
            const QString verb = action.section(u' ', 0, 0);
            const QString name = action.section(u' ', 1);
            if (verb == u"select")
                select(name);
            else if (verb == u"open")
                doubleClick(ui(*w_).File_In, name);
            else if (verb == u"load")
                click(ui(*w_).Bt_Charge);
            else if (verb == u"generate")
                click(ui(*w_).Bt_Process);
            else if (verb == u"save")
                click(ui(*w_).Bt_Sauve);
            else
                QFAIL(qPrintable(action));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        writeFile(path(u"demi.dat"_s), fixture("demi_exemple.dat"));
        writeFile(path(u"autre.dat"_s),
                  "Varnel : 10 x 20 - autre\r\n0 0\r\n0.5 -0.2\r\n1 -0.1\r\n0.8 -0.05\r\n");
        writeFile(path(u"refus.dat"_s), "Profil : 12 x 90\r\n0 0\r\n");
        writeFile(path(u"malforme.dat"_s), "Varnel : 12 x 90 - a\r\n0 0\r\n0.5 abc\r\n");
        writeFile(path(u"sansorigine.dat"_s),
                  "Varnel : 12 x 90 - a\r\n1 0\r\n0.5 -0.2\r\n0.2 -0.1\r\n0.1 -0.05\r\n");
        writeFile(path(u"titre.dat"_s),
                  "Varnel : douze x 90 - a\r\n1 0\r\n0.5 -0.2\r\n0.2 -0.1\r\n0 0\r\n");
        writeFile(path(u"Zeta.DAT"_s), "Varnel : 1 x 2 - z\r\n");
        writeFile(path(u"notes.txt"_s), "pas un DAT");
        QVERIFY(QDir(dir_.path()).mkpath(u"sous"_s));
        QVERIFY(QDir(dir_.path()).mkpath(u"Sortie"_s));
        writeFile(path(u"sous/inner.dat"_s), "Varnel : 1 x 1 - interne\r\n");
    }

    void init()
    {
        // Each window starts in the temporary folder and reports its messages to messages_.
        w_ = showWindow(dir_.path(), messages_);
        QVERIFY(w_);
    }

    void cleanup() { w_.reset(); }

    void createdWindow()
    {
        QCOMPARE(w_->windowTitle(),
                 u"Génération de fichiers DAT de varnels entiers à partir de demi varnels. "_s +
                     QString::fromUtf16(contour::kVersion));
        QCOMPARE(w_->size(), QSize(550, 406));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(w_->minimumSize(), w_->maximumSize());
        QVERIFY(!w_->windowIcon().isNull());
        // describe condenses the window's state into one string. Before anything is chosen, both
        // buttons are off, the output side is closed, no indicator is lit and the comment label
        // shows its placeholder.
        QCOMPARE(describe(*w_),
                 u"charge off, process off, sortie fermée, indicateurs [], placeholder"_s);
        QCOMPARE(w_->focusWidget(), static_cast<QWidget*>(ui(*w_).Drv_In));
        QCOMPARE(ui(*w_).Txt_File_Out->text(), u"-- Nouveau fichier --"_s);
        QCOMPARE(ui(*w_).Bt_Charge->text(), u"Charger le fichier \"Demi-Varnel\""_s);
        QCOMPARE(ui(*w_).Bt_Process->text(), u"Générer le fichier \"Varnel Entier\""_s);
        QCOMPARE(ui(*w_).Bt_Sauve->text(), u"Sauver le fichier"_s);
        QCOMPARE(ui(*w_).Label1->text(), u"Fichier à traiter"_s);
        QCOMPARE(ui(*w_).Label2->text(), u"Fichier à sauver"_s);
        // Both columns show the start folder, its files matching *.dat in any case, sorted.
        const QStringList expected{u"autre.dat"_s, u"demi.dat"_s,        u"malforme.dat"_s,
                                   u"refus.dat"_s, u"sansorigine.dat"_s, u"titre.dat"_s,
                                   u"Zeta.DAT"_s};
        // notes.txt is left out, and Zeta.DAT comes last, after titre.dat, so the sort ignores
        // case.
        for (FileList* files : {ui(*w_).File_In, ui(*w_).File_Out}) {
            QCOMPARE(files->names(), expected);
            QVERIFY(files->selectedName().isEmpty());
        }
        QCOMPARE(ui(*w_).Dir_In->path(), QDir::cleanPath(dir_.path()));
        QCOMPARE(ui(*w_).Dir_Out->path(), QDir::cleanPath(dir_.path()));
        QCOMPARE(ui(*w_).Drv_In->drive(), drive());
        // No segment is drawn, not even the axes, before a file is loaded.
        QCOMPARE(ui(*w_).Trace_In->segmentCount(), 0);
    }

    // The real boxes: closed by a timer here, so that the test never waits for a click.
    void messageBoxes_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("icon");
        QTest::newRow("style 16") << int(MessageStyle::Critical) << int(QMessageBox::Critical);
        QTest::newRow("style 0") << int(MessageStyle::Plain) << int(QMessageBox::NoIcon);
    }

    // show blocks in the box's own event loop, so the zero-delay timer fires while the box is up.
    // The lambda records what the box shows and then clicks Ok so that show returns. If no modal
    // widget is found, seen stays null and the test fails below.
    void messageBoxes()
    {
        QFETCH(int, style);
        QFETCH(int, icon);
        MessageBoxes boxes(w_.get());
        QMessageBox* seen = nullptr;
        QString text, title;
        QMessageBox::StandardButtons buttons;
        int shownIcon = -1;
        QTimer::singleShot(0, [&] {
            seen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!seen)
                return;
            text = seen->text();
            title = seen->windowTitle();
            buttons = seen->standardButtons();
            shownIcon = int(seen->icon());
            seen->button(QMessageBox::Ok)->click();
        });
        // The first field is the text and the second the window title. The two blanks in "de  4"
        // come from the number text's leading blank.
        boxes.show({u"Sauvegarde de  4 points effectuée"_s, u"/tmp/a.dat"_s, MessageStyle(style)});
        QVERIFY(seen);
        QCOMPARE(text, u"Sauvegarde de  4 points effectuée"_s);
        QCOMPARE(title, u"/tmp/a.dat"_s);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(shownIcon, icon);
    }

    void geometry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("Label1") << u"Label1"_s << QRect(8, 8, 81, 17);
        QTest::newRow("Lbl_Commentaire_Fichier")
            << u"Lbl_Commentaire_Fichier"_s << QRect(296, 8, 233, 17);
        QTest::newRow("Drv_In") << u"Drv_In"_s << QRect(8, 24, 129, 21);
        QTest::newRow("File_In") << u"File_In"_s << QRect(144, 24, 145, 136);
        QTest::newRow("Trace_In") << u"Trace_In"_s << QRect(296, 24, 250, 130);
        QTest::newRow("Dir_In") << u"Dir_In"_s << QRect(8, 48, 129, 111);
        QTest::newRow("Trace_Out") << u"Trace_Out"_s << QRect(296, 152, 250, 250);
        QTest::newRow("Img_Charger") << u"Img_Charger"_s << QRect(0, 160, 30, 30);
        QTest::newRow("Bt_Charge") << u"Bt_Charge"_s << QRect(40, 160, 249, 25);
        QTest::newRow("Img_Generer") << u"Img_Generer"_s << QRect(0, 184, 30, 30);
        QTest::newRow("Bt_Process") << u"Bt_Process"_s << QRect(40, 184, 249, 25);
        QTest::newRow("Label2") << u"Label2"_s << QRect(8, 216, 89, 17);
        QTest::newRow("Drv_Out") << u"Drv_Out"_s << QRect(8, 232, 129, 21);
        QTest::newRow("File_Out") << u"File_Out"_s << QRect(144, 232, 145, 136);
        QTest::newRow("Dir_Out") << u"Dir_Out"_s << QRect(8, 256, 129, 111);
        QTest::newRow("Img_Sauver") << u"Img_Sauver"_s << QRect(0, 376, 30, 30);
        QTest::newRow("Bt_Sauve") << u"Bt_Sauve"_s << QRect(40, 376, 97, 25);
        QTest::newRow("Txt_File_Out") << u"Txt_File_Out"_s << QRect(144, 376, 145, 25);
    }

    void geometry()
    {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        // The widgets are found by object name, so renaming one in the form breaks this test.
        const auto* control = w_->findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), rect);
    }

    void drawingAreas()
    {
        // The 250×130 and 250×250 widgets keep a 2-pixel frame on each side, which leaves the
        // 246-pixel areas that inPixels and outPixels scale to. The pixel at (5, 5) checks the
        // background colour.
        QCOMPARE(ui(*w_).Trace_In->contentsRect().size(), QSize(246, 126));
        QCOMPARE(ui(*w_).Trace_Out->contentsRect().size(), QSize(246, 246));
        QCOMPARE(ui(*w_).Trace_In->render().pixelColor(5, 5), QColor(255, 255, 192));
    }

    // describe reports, in order: the load button, the generate button, whether the output side is
    // open, the lit indicators, and whether the comment label shows the file's comment or its
    // placeholder. The named strings are the states reached most often.
    void stateTable_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("state");
        const QString fileChosen =
            u"charge on, process off, sortie fermée, indicateurs [Charger], placeholder"_s;
        const QString loaded =
            u"charge on, process on, sortie fermée, indicateurs [Generer], commentaire"_s;
        const QString generated =
            u"charge on, process on, sortie ouverte, indicateurs [Sauver], commentaire"_s;
        const QString refused =
            u"charge off, process off, sortie fermée, indicateurs [], placeholder"_s;
        const QString generationRefused =
            u"charge on, process off, sortie fermée, indicateurs [Generer], placeholder"_s;

        QTest::newRow("file chosen") << QStringList{u"select demi.dat"_s} << fileChosen;
        QTest::newRow("loaded") << QStringList{u"select demi.dat"_s, u"load"_s} << loaded;
        QTest::newRow("double-click loads") << QStringList{u"open demi.dat"_s} << loaded;
        QTest::newRow("generated")
            << QStringList{u"select demi.dat"_s, u"load"_s, u"generate"_s} << generated;
        // Saving leaves the description as generation left it.
        QTest::newRow("saved: no change")
            << QStringList{u"select demi.dat"_s, u"load"_s, u"generate"_s, u"save"_s} << generated;
        QTest::newRow("load refused") << QStringList{u"select refus.dat"_s, u"load"_s} << refused;
        QTest::newRow("file chosen after a refusal")
            << QStringList{u"select refus.dat"_s, u"load"_s, u"select refus.dat"_s} << fileChosen;
        QTest::newRow("loaded: selecting shows two indicators")
            << QStringList{u"select demi.dat"_s, u"load"_s, u"select autre.dat"_s}
            << u"charge on, process on, sortie fermée, indicateurs [Charger Generer], commentaire"_s;
        QTest::newRow("generated: selecting shows two indicators")
            << QStringList{u"select demi.dat"_s, u"load"_s, u"generate"_s, u"select autre.dat"_s}
            << u"charge on, process on, sortie ouverte, indicateurs [Charger Sauver], commentaire"_s;
        // A refused load still keeps the earlier whole contour savable, so the output side stays
        // open.
        QTest::newRow("refused after a generation keeps the output side open")
            << QStringList{u"select demi.dat"_s, u"load"_s, u"generate"_s, u"select refus.dat"_s,
                           u"load"_s}
            << u"charge off, process off, sortie ouverte, indicateurs [], placeholder"_s;
        QTest::newRow("malformed after a generation keeps the output side open")
            << QStringList{u"select demi.dat"_s, u"load"_s, u"generate"_s, u"select malforme.dat"_s,
                           u"load"_s}
            << u"charge off, process off, sortie ouverte, indicateurs [], placeholder"_s;
        // The Charger indicator lights up, but the output side stays open from the earlier
        // generation.
        QTest::newRow("file chosen from a refusal with the output side open")
            << QStringList{u"select demi.dat"_s,  u"load"_s, u"generate"_s,
                           u"select refus.dat"_s, u"load"_s, u"select demi.dat"_s}
            << u"charge on, process off, sortie ouverte, indicateurs [Charger], placeholder"_s;
        // An accepted load closes the output side even after a generation.
        QTest::newRow("accepted load closes the output side")
            << QStringList{u"select demi.dat"_s, u"load"_s, u"generate"_s, u"load"_s} << loaded;
        QTest::newRow("no origin")
            << QStringList{u"select sansorigine.dat"_s, u"load"_s, u"generate"_s}
            << generationRefused;
        QTest::newRow("unreadable title")
            << QStringList{u"select titre.dat"_s, u"load"_s, u"generate"_s} << generationRefused;
        QTest::newRow("generation refused after a selection")
            << QStringList{u"select sansorigine.dat"_s, u"load"_s, u"select demi.dat"_s,
                           u"generate"_s}
            << u"charge on, process off, sortie fermée, indicateurs [Charger Generer], placeholder"_s;
        // An accepted load clears what the refused generation left.
        QTest::newRow("generation refused left by a load")
            << QStringList{u"select sansorigine.dat"_s, u"load"_s, u"generate"_s,
                           u"select demi.dat"_s, u"load"_s}
            << loaded;
    }

    void stateTable()
    {
        QFETCH(QStringList, actions);
        QFETCH(QString, state);
        run(actions);
        QCOMPARE(describe(*w_), state);
    }

    void messages_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("foreign file")
            << QStringList{u"select refus.dat"_s, u"load"_s} << u"Impossible de continuer"_s
            << u"Fichier non issu de Vevozed v2.1.1 ou supérieure"_s;
        QTest::newRow("malformed file")
            << QStringList{u"select malforme.dat"_s, u"load"_s} << u"Impossible de continuer"_s
            << u"Ligne 3 : nombre attendu, « abc » trouvé."_s;
        QTest::newRow("no origin")
            << QStringList{u"select sansorigine.dat"_s, u"load"_s, u"generate"_s} << u"Alerte !"_s
            << u"Impossible de traiter le fichier !\nAucun point n'est à l'origine (0, 0)."_s;
    }

    void messages()
    {
        QFETCH(QStringList, actions);
        QFETCH(QString, title);
        QFETCH(QString, text);
        run(actions);
        QCOMPARE(messages_.shown.size(), 1);
        QCOMPARE(messages_.shown[0].title, title);
        QCOMPARE(messages_.shown[0].text, text);
        QCOMPARE(messages_.shown[0].style, MessageStyle::Critical);
    }

    void fullUserPath()
    {
        select(u"demi.dat"_s);
        // The chosen file is kept with native separators.
        QCOMPARE(w_->state().Fichier_In, native(path(u"demi.dat"_s)));
        click(ui(*w_).Bt_Charge);
        // The label shows the first line of the fixture file.
        QCOMPARE(ui(*w_).Lbl_Commentaire_Fichier->text(), u"Varnel : 12 x 90 - profil d'essai"_s);
        click(ui(*w_).Bt_Process);
        // The fixture's comment is "12 x 90", so B doubles to 180 in the proposed name.
        QCOMPARE(ui(*w_).Txt_File_Out->text(), u"Varnel entier 12 x 180.dat"_s);
        // The output folder starts where the input folder is.
        QCOMPARE(ui(*w_).Dir_Out->path(), ui(*w_).Dir_In->path());
        doubleClick(ui(*w_).Dir_Out, u"Sortie"_s);
        // Dir_Out reports its path with '/' separators, while the message title below uses native
        // ones.
        QCOMPARE(ui(*w_).Dir_Out->path(), path(u"Sortie"_s));
        QCOMPARE(ui(*w_).File_Out->folder(), path(u"Sortie"_s));
        QVERIFY(messages_.shown.isEmpty());
        click(ui(*w_).Bt_Sauve);

        const QString written = path(u"Sortie/Varnel entier 12 x 180.dat"_s);
        QCOMPARE(messages_.shown.size(), 1);
        // The blank number position explains the two blanks in "de  31". The 31 points match the 2
        // + 30 segments the plot test expects, that is, two axes and 30 joins.
        QCOMPARE(messages_.shown[0], (Message{u"Sauvegarde de  31 points effectuée"_s,
                                              native(written), MessageStyle::Plain}));
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fixture("entier_exemple.dat"));
        // After saving, the output list shows the single file that now sits in Sortie.
        QCOMPARE(ui(*w_).File_Out->names().size(), 1);
    }

    void refusedFileStillSavesTheEarlierContour()
    {
        // The generation succeeds, then refus.dat is selected and its load is refused.
        run({u"select demi.dat"_s, u"load"_s, u"generate"_s, u"select refus.dat"_s, u"load"_s});
        // The drawing is cleared by the refusal, yet the save below still writes the earlier whole
        // contour, byte for byte.
        QCOMPARE(ui(*w_).Trace_Out->segmentCount(), 0);
        doubleClick(ui(*w_).Dir_Out, u"Sortie"_s);
        ui(*w_).Txt_File_Out->setText(u"apres refus.dat"_s);
        click(ui(*w_).Bt_Sauve);
        QFile file(path(u"Sortie/apres refus.dat"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fixture("entier_exemple.dat"));
        // The file is removed so that Sortie holds only what the full user path wrote.
        QFile::remove(file.fileName());
    }

    void generatingAgainReplacesATypedName()
    {
        run({u"select demi.dat"_s, u"load"_s, u"generate"_s});
        // selectAll makes the typed keys replace the proposed name instead of adding to it.
        ui(*w_).Txt_File_Out->selectAll();
        QTest::keyClicks(ui(*w_).Txt_File_Out, u"mon nom.dat"_s);
        QCOMPARE(ui(*w_).Txt_File_Out->text(), u"mon nom.dat"_s);
        click(ui(*w_).Bt_Process);
        QCOMPARE(ui(*w_).Txt_File_Out->text(), u"Varnel entier 12 x 180.dat"_s);
    }

    // titre.dat loads, because its points are valid, but its comment cannot be read, so only
    // generation refuses it.
    void refusedGenerationKeepsTheEarlierWholeContour()
    {
        run({u"select demi.dat"_s, u"load"_s, u"generate"_s, u"select titre.dat"_s, u"load"_s});
        QCOMPARE(ui(*w_).Txt_File_Out->text(), u"Varnel entier 12 x 180.dat"_s);
        // The accepted load keeps the earlier name but disables the field.
        QVERIFY(!ui(*w_).Txt_File_Out->isEnabled());
        run({u"generate"_s});
        QCOMPARE(messages_.shown.last().title, u"Alerte !"_s);
        QVERIFY(messages_.shown.last().text.contains(u"« douze » n'est pas un nombre."_s));
        // The earlier whole contour, with its 31 points, its title and its name, survives the
        // refused generation.
        QCOMPARE(w_->state().Nb_Out, qint16(31));
        QCOMPARE(w_->state().Commentaire_Out, wholeTitle(u"12 x 180"_s));
        QCOMPARE(ui(*w_).Txt_File_Out->text(), u"Varnel entier 12 x 180.dat"_s);
        QCOMPARE(ui(*w_).Trace_Out->segmentCount(), 2); // its axes only
    }

    // Changing folder clears the list's selection but not the chosen file. Loading therefore still
    // reads demi.dat from the folder it was chosen in.
    void inputFolderChangedAfterASelection()
    {
        select(u"demi.dat"_s);
        doubleClick(ui(*w_).Dir_In, u"sous"_s);
        QCOMPARE(ui(*w_).Dir_In->path(), path(u"sous"_s));
        QCOMPARE(ui(*w_).File_In->names().size(), 1);
        QVERIFY(ui(*w_).File_In->selectedName().isEmpty());
        QVERIFY(ui(*w_).Bt_Charge->isEnabled());
        QCOMPARE(w_->state().Fichier_In, native(path(u"demi.dat"_s)));
        click(ui(*w_).Bt_Charge);
        QCOMPARE(ui(*w_).Lbl_Commentaire_Fichier->text(), u"Varnel : 12 x 90 - profil d'essai"_s);
        // And back up through the list of folders above.
        doubleClick(ui(*w_).Dir_In, QFileInfo(dir_.path()).fileName());
        QCOMPARE(ui(*w_).Dir_In->path(), QDir::cleanPath(dir_.path()));
        QCOMPARE(ui(*w_).File_In->folder(), QDir::cleanPath(dir_.path()));
        QCOMPARE(ui(*w_).File_In->names().count(u"demi.dat"_s), 1);
    }

    void fileInTheRootFolder()
    {
        // The process id keeps concurrent runs from writing the same file in the shared root
        // folder.
        const QString name =
            QStringLiteral("varnel-test-%1.dat").arg(QCoreApplication::applicationPid());
        if (!QFileInfo(root()).isWritable())
            NOT_RUN_HERE("the root folder is not writable here");
        writeFile(root() + name, fixture("demi_exemple.dat"));
        // The scope guard removes the file on every exit, including a failing QVERIFY below.
        const auto remove = qScopeGuard([&] { QFile::remove(root() + name); });
        // Where the temporary folder is on a drive of its own, the root's drive first.
        if (ui(*w_).Drv_In->drive() != root()) {
            const int index = ui(*w_).Drv_In->findData(root());
            QVERIFY(index >= 0);
            ui(*w_).Drv_In->setCurrentIndex(index);
            QVERIFY(settle(*w_));
        }
        // The root appears in the folder list under its native spelling.
        doubleClick(ui(*w_).Dir_In, native(root()));
        QCOMPARE(ui(*w_).Dir_In->path(), root());
        select(name);
        // "//name" on Linux, "C:\\name" on Windows: two separators, which read as one.
        QCOMPARE(w_->state().Fichier_In, native(root()) + QDir::separator() + name);
        click(ui(*w_).Bt_Charge);
        QCOMPARE(describe(*w_),
                 u"charge on, process on, sortie fermée, indicateurs [Generer], commentaire"_s);
    }

    // Trace_In holds two axis segments plus one segment per pair of consecutive points. X_In and
    // Y_In are indexed from 1, so segment n joins point n-1 to point n. Midpoints are tested
    // because the ends may fall on the axes or on other segments.
    void plots()
    {
        run({u"select demi.dat"_s, u"load"_s});
        const auto& s = w_->state();
        QCOMPARE(ui(*w_).Trace_In->segmentCount(), 2 + 19);
        const QImage in = ui(*w_).Trace_In->render();
        const QColor blue(0, 0, 255), red(255, 0, 0), black(0, 0, 0);
        // Axes, away from where the contour crosses them.
        QVERIFY(colourNear(in, inPixels(0.75f, 0), black));
        QVERIFY(colourNear(in, inPixels(0, -0.4f), black));
        // The middle of every half-contour segment is blue.
        for (int n = 2; n <= s.Nb_In; ++n) {
            const QPointF a = inPixels(float(s.X_In[n - 1]), float(s.Y_In[n - 1]));
            const QPointF b = inPixels(float(s.X_In[n]), float(s.Y_In[n]));
            QVERIFY2(colourNear(in, (a + b) / 2, blue), qPrintable(QString::number(n)));
        }
        QCOMPARE(ui(*w_).Trace_Out->segmentCount(), 0);

        click(ui(*w_).Bt_Process);
        const QImage out = ui(*w_).Trace_Out->render();
        QCOMPARE(ui(*w_).Trace_Out->segmentCount(), 2 + 30);
        QVERIFY(colourNear(out, outPixels(0, 0.4f), black));
        for (int i = 2; i <= s.Nb_Out; ++i) {
            const QPointF a = outPixels(float(s.X_Out[i - 1]), s.Y_Out[i - 1]);
            const QPointF b = outPixels(float(s.X_Out[i]), s.Y_Out[i]);
            // A zero-length segment draws nothing at its midpoint, so it is skipped.
            if (a != b)
                QVERIFY2(colourNear(out, (a + b) / 2, red), qPrintable(QString::number(i)));
        }
        // Generating leaves the half contour where it was.
        QCOMPARE(ui(*w_).Trace_In->render(), in);
    }

    void plotsClipAtTheirFrame()
    {
        // After the first point, each point lies outside the frame: x = 2 is to the right, y = 5
        // is above, and 1e30 is far beyond both.
        writeFile(path(u"loin.dat"_s),
                  "Varnel : 1 x 1 - loin\r\n0.5 -0.25\r\n2 -0.25\r\n0.5 5\r\n1e30 -1e30\r\n");
        // The file list is read again so that the new loin.dat appears in it.
        QVERIFY(openFolder(*w_, ui(*w_).Dir_In, dir_.path())); // read again
        run({u"select loin.dat"_s, u"load"_s});
        QVERIFY(messages_.shown.isEmpty());
        const QImage in = ui(*w_).Trace_In->render();
        QVERIFY(colourNear(in, inPixels(1.0f, -0.25f), QColor(0, 0, 255)));
        // Column 245 is the last pixel of the 246-wide area, so the segment toward x = 2 is drawn
        // right up to the edge.
        QVERIFY(colourNear(in, QPointF(245, inPixels(1, -0.25f).y()), QColor(0, 0, 255)));
        // The frame and what lies beyond stay as they were.
        w_->repaint();
        const QImage window = w_->grab().toImage();
        const QRect frame = ui(*w_).Trace_In->geometry();
        // Two is added for the frame, converting an area row into a window row.
        const int row = frame.top() + 2 + int(inPixels(1, -0.25f).y());
        // frame.right() - 1 is the inner column of the 2-pixel frame, so the scan covers the frame
        // and everything to its right.
        for (int x = frame.right() - 1; x < window.width(); ++x)
            QVERIFY2(window.pixelColor(x, row) != QColor(0, 0, 255),
                     qPrintable(QString::number(x)));
        QFile::remove(path(u"loin.dat"_s));
    }

    void focusOrder()
    {
        // After a generation every control is enabled, so all of them are in the tab chain.
        run({u"select demi.dat"_s, u"load"_s, u"generate"_s});
        w_->activateWindow();
        // Key focus moves only in an active window, so the test waits for activation before
        // pressing Tab.
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        ui(*w_).Drv_In->setFocus();
        // Ten Tabs from Drv_In lead back to it. The plots and labels take no focus.
        const QStringList expected{u"Dir_In"_s,   u"File_In"_s, u"Bt_Charge"_s, u"Bt_Process"_s,
                                   u"Drv_Out"_s,  u"Dir_Out"_s, u"File_Out"_s,  u"Txt_File_Out"_s,
                                   u"Bt_Sauve"_s, u"Drv_In"_s};
        QStringList seen;
        for (int i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(seen, expected);
    }

    void folderThatVanished()
    {
        QVERIFY(QDir(dir_.path()).mkdir(u"fugace"_s));
        // Going into sous and back makes Dir_In list fugace while it still exists. It is removed
        // only afterwards, so the list still shows it.
        QVERIFY(openFolder(*w_, ui(*w_).Dir_In, path(u"sous"_s)));
        QVERIFY(openFolder(*w_, ui(*w_).Dir_In, dir_.path()));
        QVERIFY(QDir(dir_.path()).rmdir(u"fugace"_s));
        messages_.shown.clear();
        const QString before = describe(*w_);
        // The folder vanished after it was listed, so opening it shows one message and changes
        // nothing else.
        doubleClick(ui(*w_).Dir_In, u"fugace"_s);
        QCOMPARE(messages_.shown.size(), 1);
        QCOMPARE(
            messages_.shown[0].text,
            QStringLiteral("Le dossier « %1 » ne peut pas être ouvert : il n'existe pas ou plus.")
                .arg(native(path(u"fugace"_s))));
        QCOMPARE(ui(*w_).Dir_In->path(), QDir::cleanPath(dir_.path()));
        QCOMPARE(ui(*w_).File_In->folder(), QDir::cleanPath(dir_.path()));
        QCOMPARE(describe(*w_), before);
    }

    void driveThatIsNotReady()
    {
        const QString absent = root() + u"absent-varnel"_s;
        // Each entry is a root and its label, and the second argument is the start folder. The
        // absent root does not exist on disk.
        Drives drives({{root(), QString()}, {absent, QString()}}, dir_.path());
        Varnel_Entier w(drives, &messages_);
        messages_.shown.clear();
        // Choosing the absent drive shows one message and brings the list back to the root, with
        // both folder views unchanged.
        ui(w).Drv_In->setCurrentIndex(ui(w).Drv_In->findData(absent));
        QCOMPARE(messages_.shown.size(), 1);
        QCOMPARE(messages_.shown[0].text,
                 QStringLiteral("Le lecteur « %1 » n'est pas prêt : il n'existe pas ou plus.")
                     .arg(native(absent)));
        QCOMPARE(ui(w).Drv_In->drive(), root());
        QCOMPARE(ui(w).Dir_In->path(), QDir::cleanPath(dir_.path()));
        QCOMPARE(ui(w).File_In->folder(), QDir::cleanPath(dir_.path()));
    }

    void driveWhoseFolderVanishedShowsItsRoot()
    {
        // The start folder exists only long enough to become the first drive's current folder.
        QVERIFY(QDir(dir_.path()).mkdir(u"depart"_s));
        const QString other = path(u"sous"_s);
        Drives drives({{root(), QString()}, {other, QString()}}, path(u"depart"_s));
        Varnel_Entier w(drives, &messages_);
        QCOMPARE(ui(w).Dir_In->path(), path(u"depart"_s));
        QVERIFY(QDir(dir_.path()).rmdir(u"depart"_s));
        messages_.shown.clear();
        // Going to the other drive and back makes the window reopen the root drive's current
        // folder, which no longer exists.
        ui(w).Drv_In->setCurrentIndex(1);
        ui(w).Drv_In->setCurrentIndex(0);
        // In that case the drive's root is shown, without any message.
        QVERIFY(messages_.shown.isEmpty());
        QCOMPARE(ui(w).Drv_In->drive(), root());
        QCOMPARE(ui(w).Dir_In->path(), root());
        QCOMPARE(ui(w).File_In->folder(), root());
    }

    void drivesAreReadAgainWhenTheListDropsDown()
    {
        const QString stick = path(u"sous"_s);
        // The stick is a fake drive whose root is the sous folder, with "CLE" as its label.
        Drives drives({{root(), QString()}, {stick, u"CLE"_s}}, dir_.path());
        Varnel_Entier w(drives, &messages_);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ui(w).Drv_In->setCurrentIndex(1);
        QCOMPARE(ui(w).Dir_In->path(), stick);
        messages_.shown.clear();
        const QString before = describe(w);
        // The stick is no mount of this machine: read again, the list no longer offers it, and
        // shows the drive that now holds the folder, without running a handler.
        ui(w).Drv_In->showPopup();
        ui(w).Drv_In->hidePopup();
        // The stick is gone from the list, and the drive shown is the system drive holding the
        // stick's folder.
        QCOMPARE(ui(w).Drv_In->findData(stick), -1);
        QCOMPARE(ui(w).Drv_In->drive(), drive());
        QCOMPARE(ui(w).Dir_In->path(), stick);
        QCOMPARE(ui(w).File_In->folder(), stick);
        QCOMPARE(describe(w), before);
        QVERIFY(messages_.shown.isEmpty());
    }

    void machineDrives()
    {
        const Drives drives = Drives::fromSystem(dir_.path());
        QStringList roots;
        // Only the roots are collected, so that membership and order can be checked.
        for (const auto& drive : drives.list())
            roots << drive.root;
#ifdef Q_OS_WIN
        // Every drive letter, shown as Windows names them.
        QVERIFY(roots.contains(u"C:/"_s));
        for (const auto& drive : drives.list()) {
            // Every root is one capital letter, a colon and '/'.
            QVERIFY2(QRegularExpression(u"^[A-Z]:/$"_s).match(drive.root).hasMatch(),
                     qPrintable(drive.root));
            // driveText starts with the letter and colon, such as "C:".
            QVERIFY(driveText(drive).startsWith(drive.root.first(2)));
        }
#else
        // On other systems "/" comes first.
        QCOMPARE(roots.value(0), u"/"_s);
        for (const char* pseudo : {"/proc", "/sys", "/dev/pts", "/sys/fs/cgroup", "/dev", "/run"})
            QVERIFY2(!roots.contains(QLatin1StringView(pseudo)), pseudo);
#endif
        // The drive holding the temporary folder is among those offered.
        QVERIFY(roots.contains(drives.driveOf(QDir::cleanPath(dir_.path()))));
    }

    // The drives of a typical desktop's mount table: its disks, a USB stick (exFAT through
    // FUSE), an NTFS disk, a network share and a disk image the user mounted are offered; the
    // system's virtual file systems, the snaps' and Flatpak's package images, a folder bound
    // elsewhere and a disk mounted a second time are not.
    void drivesOfAMountTable()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows has drive letters, not a mount table");
#else
        // The lines follow the mountinfo layout: mount id, parent id, major:minor, root within the
        // file system, mount point, options, a "-" separator, type, source, then super options.
        // The bind is the line whose mounted root is /srv/partage, and the second mountings reuse
        // device 8:2 and 8:17.
        const QByteArray table = "22 1 0:21 / /proc rw - proc proc rw\n"
                                 "23 1 0:22 / /sys rw - sysfs sysfs rw\n"
                                 "24 1 0:6 / /dev rw - devtmpfs udev rw\n"
                                 "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                 "30 1 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
                                 "31 1 0:40 / /run rw - tmpfs tmpfs rw\n"
                                 "32 31 0:41 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                                 "33 32 0:42 / /run/user/1000/doc rw - fuse.portal portal rw\n"
                                 "40 1 7:3 / /snap/core22/1380 ro - squashfs /dev/loop3 ro\n"
                                 "41 1 7:4 / /snap/firefox/4336 ro - squashfs /dev/loop4 ro\n"
                                 "42 1 7:5 / /var/lib/snapd/hostfs/x ro - ext4 /dev/loop5 ro\n"
                                 "43 1 7:6 / /usr/lib/live/mount/medium ro - erofs /dev/loop6 ro\n"
                                 "50 1 8:17 / /media/moi/CLE rw - fuseblk /dev/sdb1 rw\n"
                                 "51 1 8:33 / /media/moi/Windows rw - fuseblk /dev/sdc1 rw\n"
                                 "52 1 0:50 / /mnt/nas cifs rw - cifs //nas/profils rw\n"
                                 "53 1 7:7 / /mnt/image rw - ext4 /dev/loop7 rw\n"
                                 "60 1 8:2 /srv/partage /home/moi/partage rw - ext4 /dev/sda2 rw\n"
                                 "61 1 8:2 / /srv/copie rw - ext4 /dev/sda2 rw\n"
                                 "62 1 8:17 / /media/moi/encore rw - fuseblk /dev/sdb1 rw\n";
        QTemporaryDir dir;
        const QString file = dir.filePath(u"mountinfo"_s);
        writeFile(file, table);
        // The second argument is the start folder.
        const Drives drives = Drives::fromMountTable(file, u"/home/moi"_s);
        QStringList roots;
        for (const auto& drive : drives.list())
            roots << drive.root;
        // "/" comes first and the others follow alphabetically, so /mnt/image precedes /mnt/nas
        // even though the table lists the share first.
        QCOMPARE(roots, (QStringList{u"/"_s, u"/boot/efi"_s, u"/media/moi/CLE"_s,
                                     u"/media/moi/Windows"_s, u"/mnt/image"_s, u"/mnt/nas"_s}));
        // What is not offered still answers for the paths it holds.
        QCOMPARE(drives.volumeOf(u"/snap/firefox/4336/usr"_s), u"/snap/firefox/4336"_s);
        // /home/moi/partage is the bind of the root disk, so its paths belong to "/".
        QCOMPARE(drives.driveOf(u"/home/moi/partage/a"_s), u"/"_s);
        // Started in a folder that is not one of them, its file system is offered all the same.
        const Drives started = Drives::fromMountTable(file, u"/home/moi/partage"_s);
        // The start folder is a mount that is not offered on its own, so it adds exactly one
        // entry, which then answers for itself.
        QVERIFY(started.list().size() == drives.list().size() + 1);
        QCOMPARE(started.driveOf(u"/home/moi/partage"_s), u"/home/moi/partage"_s);
#endif
    }

    // What differs on Windows: drive letters in any case, their names as Windows shows them,
    // and a drive's root joined to a name with a second "\\", which reads as one.
    void windowsDrivesAndPaths()
    {
#ifndef Q_OS_WIN
        QSKIP("Windows drive letters and paths");
#else
        // Each entry is a root and its label, and the second argument is the start folder.
        const Drives drives({{u"C:/"_s, QString()}, {u"D:/"_s, u"DONNEES"_s}}, u"C:/Users/moi"_s);
        // The drive letter is matched in any case, and "D:" without '/' still finds D:/. A path on
        // a drive that is not listed gets an empty string.
        QCOMPARE(drives.driveOf(u"c:/users/moi/profils"_s), u"C:/"_s);
        QCOMPARE(drives.driveOf(u"D:"_s), u"D:/"_s);
        QCOMPARE(drives.driveOf(u"E:/ailleurs"_s), QString());
        // The starting drive's current folder is the start folder, and any other drive's is its
        // root.
        QCOMPARE(drives.currentFolder(u"C:/"_s), u"C:/Users/moi"_s);
        QCOMPARE(drives.currentFolder(u"D:/"_s), u"D:/"_s);
        // The label, if any, follows in brackets.
        QCOMPARE(driveText(drives.list().at(0)), u"C:"_s);
        QCOMPARE(driveText(drives.list().at(1)), u"D: [DONNEES]"_s);

        // Paths as Explorer and commands hand them over.
        QCOMPARE(fromSystemPath(u"c:\\Profils\\demi.dat"_s), u"c:/Profils/demi.dat"_s);
        // The "\\?\" prefix is dropped, and "\\?\UNC\" becomes "//".
        QCOMPARE(fromSystemPath(u"\\\\?\\C:\\Profils\\demi.dat"_s), u"C:/Profils/demi.dat"_s);
        QCOMPARE(fromSystemPath(u"\\\\?\\UNC\\serveur\\partage\\demi.dat"_s),
                 u"//serveur/partage/demi.dat"_s);
        QCOMPARE(fromSystemPath(u"\\\\serveur\\partage\\demi.dat"_s),
                 u"//serveur/partage/demi.dat"_s);
        // A share reached by its name stands as a drive, so that the lists can show its folders.
        const Drives onShare = Drives::fromSystem(u"//serveur/partage/profils"_s);
        QCOMPARE(onShare.driveOf(u"//serveur/partage/profils"_s), u"//serveur/partage"_s);
        QCOMPARE(onShare.currentFolder(u"//serveur/partage"_s), u"//serveur/partage/profils"_s);
        QCOMPARE(driveText(onShare.list().constLast()), u"\\\\serveur\\partage"_s);

        const QString name =
            QStringLiteral("varnel-racine-%1.dat").arg(QCoreApplication::applicationPid());
        const QString rootDrive = root();
        writeFile(rootDrive + name, fixture("demi_exemple.dat"));
        const auto remove = qScopeGuard([&] { QFile::remove(rootDrive + name); });
        const QString doubled = native(rootDrive) + u'\\' + name; // "C:\\name"
        QVERIFY(doubled.contains(u"\\\\"_s));
        // The half-contour reader must accept the path with its doubled separator.
        QVERIFY(contour::readHalfContour(doubled).accepted());
#endif
    }

    void driveChangeMovesToItsCurrentFolder()
    {
        const QString other = path(u"sous"_s);
        Drives drives({{root(), QString()}, {other, u"clé"_s}}, dir_.path());
        Varnel_Entier w(drives, &messages_);
        // The item shows the native root and then its label in brackets.
        QCOMPARE(ui(w).Drv_In->itemText(1), native(other) + u" [clé]"_s);
        ui(w).Drv_In->setCurrentIndex(1);
        QCOMPARE(ui(w).Dir_In->path(), other);
        QCOMPARE(ui(w).File_In->folder(), other);
        // The folder list's first text is the drive's root in native form.
        QCOMPARE(ui(w).Dir_In->texts().value(0), native(other)); // the drive's root heads the list
        ui(w).Drv_In->setCurrentIndex(0);
        // Switching back returns to the start folder, which is remembered as the current folder of
        // the root drive.
        QCOMPARE(ui(w).Dir_In->path(), QDir::cleanPath(dir_.path()));
    }
};

// A QApplication is created, since the window's widgets need one.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
