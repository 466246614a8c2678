// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// The table of media, as the saves and the drive list read it, and as docs/robustness.md tells
// it: the documentation's table is the code's, row for row. tst_media tries each medium users
// carry through its real driver.

#include "contour/Medium.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include <span>

using namespace Qt::StringLiterals;

namespace {

// Renders a flag as its cell text in the documentation's table: true is "yes", false "no".
QString yes(bool value)
{
    return value ? u"yes"_s : u"no"_s;
}

// Gives the cell text for a names rule. Tried breaks out of the switch into the final return, and
// any value that no case matches reaches that return too, so every path returns a string.
QString names(contour::Medium::Names rule)
{
    switch (rule) {
    case contour::Medium::Names::Distinct:
        return u"told apart"_s;
    case contour::Medium::Names::Folded:
        return u"one name"_s;
    case contour::Medium::Names::FolderFlag:
        return u"as the folder's flag says"_s;
    case contour::Medium::Names::Tried:
        break;
    }
    return u"tried"_s;
}

// The table as docs/robustness.md shows it.
QStringList rendered()
{
    // The header and the Markdown separator have ten columns, one per cell built below. A new
    // field in the table needs a column here, in the cells list and in docs/robustness.md, or the
    // exact comparison fails.
    QStringList lines{
        u"| Medium | Names differing in case | One sync confirms all | Killed runs' leftovers "
        u"cleared | Earlier file open across its rename | A rename replaces a taken name | "
        u"Syncs reach the device | Shared | Files without a name | A drive |"_s,
        u"|---|---|---|---|---|---|---|---|---|---|"_s};
    // One row per entry of mediaTable, in its order, so the documentation must list the media in
    // that same order.
    for (const contour::Medium& medium : contour::mediaTable()) {
        // The cells follow the header's column order. A swap here would still build, but the rows
        // would no longer match the documentation.
        const QStringList cells{QString::fromUtf8(medium.name),
                                names(medium.names),
                                yes(medium.oneSyncConfirmsAll),
                                medium.locksSeenByEveryRun ? u"at once"_s : u"once a day old"_s,
                                yes(medium.holdsEarlierAcrossRename),
                                yes(medium.renameReplaces),
                                yes(medium.syncsReachTheDevice),
                                yes(medium.shared),
                                yes(medium.unnamedFiles),
                                yes(medium.drive)};
        // Each row becomes "| a | b | … |" with single spaces around each bar. The documentation's
        // lines must be spaced the same way, because theDocumentationsTable compares whole lines
        // as text.
        lines << u"| "_s + cells.join(u" | "_s) + u" |"_s;
    }
    return lines;
}

} // namespace

class TestMedium : public QObject
{
    Q_OBJECT

private slots:
    // What the mount table alone says of a file system, as the drive list reads it.
    void mountTypes_data()
    {
        // The mount type as the mount table names it. A false "known" row means mediumOfMountType
        // finds nothing for it, and then its shared and drive columns are not checked.
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("drive");
        QTest::newRow("ext4") << QByteArray("ext4") << true << false << true;
        // The same medium can come through the kernel or through FUSE. "vfat", "fuseblk" and
        // "fuse.fusefat" must all resolve to unshared drives.
        QTest::newRow("a stick through the kernel") << QByteArray("vfat") << true << false << true;
        QTest::newRow("exfat-fuse, ntfs-3g") << QByteArray("fuseblk") << true << false << true;
        QTest::newRow("fusefat") << QByteArray("fuse.fusefat") << true << false << true;
        QTest::newRow("sshfs") << QByteArray("fuse.sshfs") << true << true << true;
        QTest::newRow("rclone") << QByteArray("fuse.rclone") << true << true << true;
        QTest::newRow("NFS") << QByteArray("nfs4") << true << true << true;
        QTest::newRow("SMB") << QByteArray("cifs") << true << true << true;
        QTest::newRow("WebDAV") << QByteArray("fuse.davfs2") << true << true << true;
        QTest::newRow("memory") << QByteArray("tmpfs") << true << false << false;
        // Neither a system file system nor an unlisted "fuse." type gets a medium. The "fuse."
        // prefix alone is not enough.
        QTest::newRow("the system's own") << QByteArray("proc") << false << false << false;
        QTest::newRow("a FUSE file system of its own")
            << QByteArray("fuse.portal") << false << false << false;
    }

    void mountTypes()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows names its volumes' file systems, not mount types");
#endif
        QFETCH(QByteArray, type);
        QFETCH(bool, known);
        QFETCH(bool, shared);
        QFETCH(bool, drive);
        // A null pointer stands for an unknown type. The test checks that this matches "known" and
        // stops, since there is no medium to inspect.
        const contour::Medium* const medium = contour::mediumOfMountType(type);
        QCOMPARE(medium != nullptr, known);
        if (!medium)
            return;
        QCOMPARE(medium->shared, shared);
        QCOMPARE(medium->drive, drive);
    }

    // docs/robustness.md shows the table the code holds, row for row.
    void theDocumentationsTable()
    {
#ifdef Q_OS_WIN
        QSKIP("the documentation tells Linux's table");
#endif
        // VARNEL_SOURCE_DIR is a string literal pasted in front of the path, so the document is
        // read from the source tree.
        QFile doc(QStringLiteral(VARNEL_SOURCE_DIR "/docs/robustness.md"));
        QVERIFY2(doc.open(QIODevice::ReadOnly), qPrintable(doc.fileName()));
        const QStringList lines = QString::fromUtf8(doc.readAll()).split(u'\n');
        const QStringList expected = rendered();
        // The table is found by its header line alone. The next expected.size() lines must then
        // match exactly, so a blank line inside the table, or a cell with other spacing, fails the
        // test.
        const qsizetype start = lines.indexOf(expected.first());
        if (start < 0 || lines.mid(start, expected.size()) != expected) {
            // Said whole, to be copied there.
            for (const QString& line : expected)
                qInfo("%s", qPrintable(line));
            // The table is printed first, whole, so it can be pasted into the documentation.
            QFAIL("docs/robustness.md should show the table of media above");
        }
        // After the last expected row, the file must end or the next line must not start with '|'.
        // This catches a row the documentation has beyond the code's table, which the prefix match
        // above would accept.
        QVERIFY2(start + expected.size() == lines.size() ||
                     !lines.at(start + expected.size()).startsWith(u'|'),
                 "docs/robustness.md shows a row the code does not have");
    }
};

// No application object is built, because this test only compares data and text.
QTEST_APPLESS_MAIN(TestMedium)
#include "tst_medium.moc"
