// The play queue's parts on their own: the order rules, folders, playlists, where files were
// left and the recent files.

#include "playbacksupport.h"
#include "settings/registrysandbox.h"

#include "playlistreader.h"
#include "playqueue.h"
#include "recentfiles.h"
#include "resumepositions.h"

#include "settings/applicationsettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace MovraReference;

namespace {

QList<QUrl> localUrls(const QString& folder, const QStringList& names)
{
    QList<QUrl> urls;
    for (const QString& name : names)
        urls.append(QUrl::fromLocalFile(folder + QLatin1Char('/') + name));
    return urls;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QStringList fileNames(const QList<QUrl>& urls)
{
    QStringList names;
    for (const QUrl& url : urls)
        names.append(url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.toString());
    return names;
}

TEST(PlayQueue, NextAndPreviousFollowTheRepeatMode)
{
    struct Case
    {
        const char* name;
        RepeatMode repeat;
        int current;
        int nextAfterEnd, nextByUser, previous;
    };
    // Three items.
    const Case cases[] = {
        {"off, first", RepeatMode::Off, 0, 1, 1, -1},
        {"off, last", RepeatMode::Off, 2, -1, -1, 1},
        {"one, middle: the end replays it, the user moves on", RepeatMode::One, 1, 1, 2, 0},
        {"one, last", RepeatMode::One, 2, 2, -1, 1},
        {"all, last wraps", RepeatMode::All, 2, 0, 0, 1},
        {"all, first wraps back", RepeatMode::All, 0, 1, 1, 2},
        {"nothing played yet", RepeatMode::Off, -1, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayQueue queue;
        queue.append(localUrls(QStringLiteral("/m"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        queue.setRepeat(c.repeat);
        queue.setCurrent(c.current);
        EXPECT_EQ(queue.nextRow(true), c.nextAfterEnd);
        EXPECT_EQ(queue.nextRow(false), c.nextByUser);
        EXPECT_EQ(queue.previousRow(), c.previous);
    }
    PlayQueue empty;
    empty.setRepeat(RepeatMode::All);
    EXPECT_EQ(empty.nextRow(true), -1);
    EXPECT_EQ(empty.previousRow(), -1);
}

TEST(PlayQueue, TheCurrentItemFollowsMovesAndRemovals)
{
    PlayQueue queue;
    const QStringList names = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                               QStringLiteral("e")};
    queue.append(localUrls(QStringLiteral("/m"), names));
    queue.setCurrent(2);  // c
    const auto currentName = [&] { return QFileInfo(queue.url(queue.current()).toLocalFile()).fileName(); };

    ASSERT_TRUE(queue.move(0, 5));  // a to the end: b c d e a
    EXPECT_EQ(currentName(), QStringLiteral("c"));
    EXPECT_EQ(queue.current(), 1);
    ASSERT_TRUE(queue.move(3, 0));  // e to the front: e b c d a
    EXPECT_EQ(queue.current(), 2);
    ASSERT_TRUE(queue.move(2, 4));  // c itself after d: e b d c a
    EXPECT_EQ(currentName(), QStringLiteral("c"));
    EXPECT_EQ(queue.current(), 3);
    EXPECT_FALSE(queue.move(3, 4));  // onto itself
    EXPECT_FALSE(queue.move(9, 0));
    EXPECT_EQ(fileNames(queue.urls()), (QStringList{"e", "b", "d", "c", "a"}));

    ASSERT_TRUE(queue.remove(0));  // b d c a
    EXPECT_EQ(queue.current(), 2);
    // The playing item goes: nothing is marked, and Next goes on with what followed it.
    ASSERT_TRUE(queue.remove(2));  // b d a
    EXPECT_EQ(queue.current(), -1);
    EXPECT_EQ(queue.nextRow(false), 2);
    EXPECT_EQ(queue.previousRow(), 1);
    ASSERT_TRUE(queue.remove(0));  // d a
    EXPECT_EQ(queue.nextRow(false), 1);
    EXPECT_FALSE(queue.remove(5));
}

TEST(PlayQueue, NamesCompareInNaturalOrder)
{
    const QStringList expected = {"1.webm", "2.webm", "02b.webm", "10.webm", "Ep 2.mkv", "ep 9.mkv", "Ep 10.mkv",
                                  "ep 10.mkv", "film.mkv", "film2.mkv", "film10.mkv", "part1 a", "part1b"};
    QStringList shuffled = expected;
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[2], shuffled[7]);
    std::sort(shuffled.begin(), shuffled.end(), naturalLess);
    EXPECT_EQ(shuffled, expected);
    for (const QString& name : expected)
        EXPECT_FALSE(naturalLess(name, name)) << name.toStdString();
    EXPECT_TRUE(naturalLess(QStringLiteral("a99999999999999999999"), QStringLiteral("a100000000000000000000")));
}

TEST(PlayQueue, AFolderQueuesItsMediaInNaturalOrderOnce)
{
    QTemporaryDir dir;
    for (const char* name : {"ep10.webm", "ep2.webm", "Ep1.mkv", "notes.txt", ".hidden.webm", "cover.jpg",
                             "b/inner.mp3", "a10/x.ogg", "a2/y.flac"})
        writeFile(dir.filePath(QString::fromUtf8(name)), "x");
    // A link back up the tree is read once, not forever.
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("b/loop"))));
    const QStringList files = mediaFilesIn(dir.path());
    QStringList relative;
    for (const QString& file : files)
        relative.append(QDir(dir.path()).relativeFilePath(file));
    EXPECT_EQ(relative, (QStringList{"a2/y.flac", "a10/x.ogg", "b/inner.mp3", "Ep1.mkv", "ep2.webm", "ep10.webm"}));
    EXPECT_TRUE(mediaFilesIn(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

class Playlists : public ::testing::Test
{
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QueueInput read(const char* name) const { return PlaylistReader::expand(QUrl::fromLocalFile(path(name))); }
    QTemporaryDir dir;
};

TEST_F(Playlists, EntriesResolveAgainstThePlaylistAndWhatCannotPlayIsNamed)
{
    writeFile(path("media/one.webm"), "x");
    writeFile(path("media/two words.webm"), "x");
    writeFile(path("media/three.webm"), "x");
    writeFile(path("lists/list.m3u"), "#EXTM3U\r\n#EXTINF:12,One\r\n../media/one.webm\r\n\r\n"
                                      "http://127.0.0.1:8/clip.webm\r\n"
                                      "../media/missing.webm\r\n"
                                      "file://" + path("media/two%20words.webm").toUtf8() + "\r\n"
                                      "javascript:alert(1)\r\n"
                                      "   " + path("media/three.webm").toUtf8() + "   \r\n");
    const QueueInput input = read("lists/list.m3u");
    EXPECT_EQ(fileNames(input.urls),
              (QStringList{"one.webm", "http://127.0.0.1:8/clip.webm", "two words.webm", "three.webm"}));
    EXPECT_EQ(input.skipped, 2);
    EXPECT_TRUE(input.notice().contains(QLatin1String("../media/missing.webm (the file does not exist)")))
        << input.notice().toStdString();
    EXPECT_TRUE(input.notice().contains(QLatin1String("javascript:alert(1)"))) << input.notice().toStdString();

    // .pls: FileN in the order of N, whatever the order of the lines.
    writeFile(path("lists/list.pls"), "[playlist]\nTitle1=One\nFile2=../media/three.webm\nfile1=../media/one.webm\n"
                                      "File3=https://example.org/live\nNumberOfEntries=2\nVersion=2\n");
    EXPECT_EQ(fileNames(read("lists/list.pls").urls),
              (QStringList{"one.webm", "three.webm", "https://example.org/live"}));

    // An .m3u from an older writer in Latin-1; entries written with Windows' separators.
    writeFile(path("media/café.webm"), "x");
    writeFile(path("lists/latin1.m3u"), QByteArray("..\\media\\caf\xe9.webm\n"));
    const QueueInput latin1 = read("lists/latin1.m3u");
    EXPECT_EQ(fileNames(latin1.urls), (QStringList{QStringLiteral("café.webm")})) << latin1.notice().toStdString();
}

TEST_F(Playlists, LoopsNestingAndHugeListsEnd)
{
    writeFile(path("clip.webm"), "x");
    // Itself, by another spelling, and through a second list that names the first.
    writeFile(path("self.m3u8"), "clip.webm\n./self.m3u8\nother.pls\nclip.webm\n");
    writeFile(path("other.pls"), "[playlist]\nFile1=self.m3u8\nFile2=clip.webm\n");
    const QueueInput loop = read("self.m3u8");
    EXPECT_EQ(loop.urls.size(), 3);
    EXPECT_EQ(loop.skipped, 2);
    EXPECT_TRUE(loop.notice().contains(QLatin1String("includes itself"))) << loop.notice().toStdString();

    // A folder in a list is its media; an empty one is named.
    writeFile(path("season/e2.webm"), "x");
    writeFile(path("season/e1.webm"), "x");
    QDir().mkpath(path("empty"));
    writeFile(path("folders.m3u"), "season\nempty\n");
    const QueueInput folders = read("folders.m3u");
    EXPECT_EQ(fileNames(folders.urls), (QStringList{"e1.webm", "e2.webm"}));
    EXPECT_TRUE(folders.notice().contains(QLatin1String("no media files"))) << folders.notice().toStdString();

    // 100,000 entries: all queued. Half of another 100,000 missing: counted, a few named.
    QByteArray many;
    QByteArray halfMissing;
    for (int i = 0; i < 100000; ++i) {
        many += "clip.webm\n";
        halfMissing += i % 2 ? "clip.webm\n" : "gone" + QByteArray::number(i) + ".webm\n";
    }
    writeFile(path("many.m3u"), many);
    writeFile(path("half.m3u"), halfMissing);
    EXPECT_EQ(read("many.m3u").urls.size(), 100000);
    const QueueInput half = read("half.m3u");
    EXPECT_EQ(half.urls.size(), 50000);
    EXPECT_EQ(half.skipped, 50000);
    EXPECT_EQ(half.skippedNames.size(), PlaylistReader::kMaxNamedSkips);
    EXPECT_TRUE(half.notice().contains(QLatin1String("(49990 more)"))) << half.notice().toStdString();

    // Not text at all, and an address, pass as they are; a missing single file is left for
    // the player to report when it comes.
    writeFile(path("binary.m3u"), QByteArray("\0\1\2\xff\xfe\n\0", 7));
    EXPECT_NO_FATAL_FAILURE(read("binary.m3u"));
    EXPECT_EQ(PlaylistReader::expand(QUrl(QStringLiteral("https://example.org/a.m3u"))).urls.size(), 1);
    EXPECT_EQ(read("nothing-here.webm").urls.size(), 1);
}

TEST(ResumePositions, OnlyTheMiddleIsKeptAndTheOldestGo)
{
    struct Case
    {
        const char* name;
        int64_t position, duration;
        bool kept;
    };
    const Case cases[] = {
        {"just begun", 499, 10000, false}, {"at 5 %", 500, 10000, true},   {"at 40 %", 4000, 10000, true},
        {"at 95 %", 9500, 10000, true},    {"past 95 %", 9501, 10000, false}, {"no duration", 4000, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResumePositions::worthKeeping(c.position, c.duration), c.kept) << c.name;

    RegistrySandbox sandbox;
    {
        ResumePositions positions;
        positions.update(QStringLiteral("/films/a.mkv"), 1000, 4000, 10000);
        positions.update(QStringLiteral("/films/A.mkv"), 1000, 5000, 10000);  // another file: paths keep case
        positions.update(QStringLiteral("/films/a.mkv"), 2000, 6000, 10000);  // same name, another file
        EXPECT_EQ(positions.position(QStringLiteral("/films/a.mkv"), 1000), 4000);
        EXPECT_EQ(positions.position(QStringLiteral("/films/A.mkv"), 1000), 5000);
        EXPECT_EQ(positions.position(QStringLiteral("/films/a.mkv"), 2000), 6000);
        // Watched to the end: forgotten.
        positions.update(QStringLiteral("/films/A.mkv"), 1000, 9900, 10000);
        EXPECT_FALSE(positions.position(QStringLiteral("/films/A.mkv"), 1000));
    }
    {
        ResumePositions positions;
        for (int i = 0; i < 501; ++i)
            positions.update(QStringLiteral("/many/%1.webm").arg(i), 10, 5000, 10000);
        EXPECT_EQ(positions.count(), 500);
    }
    // Read back by a new reader: 500 kept, the oldest (the first file above) gone.
    ResumePositions positions;
    EXPECT_EQ(positions.count(), 500);
    EXPECT_FALSE(positions.position(QStringLiteral("/films/a.mkv"), 1000));
    EXPECT_FALSE(positions.position(QStringLiteral("/films/a.mkv"), 2000));
    EXPECT_FALSE(positions.position(QStringLiteral("/many/0.webm"), 10));
    EXPECT_EQ(positions.position(QStringLiteral("/many/1.webm"), 10), 5000);
    EXPECT_EQ(positions.position(QStringLiteral("/many/500.webm"), 10), 5000);
}

TEST(ResumePositions, DamagedValuesAreDroppedNotBelieved)
{
    RegistrySandbox sandbox;
    {
        ResumePositions positions;
        positions.update(QStringLiteral("/films/good.mkv"), 7, 3000, 10000);
    }
    const std::u16string key = u"SOFTWARE\\Movra\\Settings\\Player\\ResumePositions";
    ASSERT_EQ(rawreg::write(MovraRegistry::HKEY_CURRENT_USER, key, u"garbage", MovraRegistry::REG_SZ,
                            rawreg::utf16z(u"not\ta\tposition")),
              0);
    // A name that is not the hash of its file.
    ASSERT_EQ(rawreg::write(MovraRegistry::HKEY_CURRENT_USER, key, u"0123456789abcdef0123456789abcdef01234567",
                            MovraRegistry::REG_SZ, rawreg::utf16z(u"1000\t1\t7\t/films/other.mkv")),
              0);
    ASSERT_EQ(rawreg::write(MovraRegistry::HKEY_CURRENT_USER, key, u"number", MovraRegistry::REG_QWORD,
                            rawreg::qword(5)),
              0);
    ResumePositions positions;
    EXPECT_EQ(positions.count(), 1);
    EXPECT_EQ(positions.position(QStringLiteral("/films/good.mkv"), 7), 3000);
    EXPECT_FALSE(positions.position(QStringLiteral("/films/other.mkv"), 7));
    EXPECT_FALSE(rawreg::read(MovraRegistry::HKEY_CURRENT_USER, key, u"garbage").status == 0);
}

TEST(RecentFiles, TheLastTenSurviveWithoutCredentials)
{
    RegistrySandbox sandbox;
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("here.webm")), "x");
    {
        RecentFiles recent;
        recent.useSettings();
        EXPECT_TRUE(recent.urls().isEmpty());
        for (int i = 0; i < 12; ++i)
            recent.add(QUrl(QStringLiteral("https://example.org/%1.webm").arg(i)));
        recent.add(QUrl(QStringLiteral("https://user:secret@example.org:8443/a%20b.webm?x=1")));
        recent.add(QUrl(QStringLiteral("ftp://only-user@example.org/c.webm")));
        recent.add(QUrl::fromLocalFile(dir.filePath(QStringLiteral("here.webm"))));
        recent.add(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.webm"))));
        recent.add(QUrl(QStringLiteral("https://example.org/11.webm")));  // again: to the front, once
    }
    RecentFiles recent;
    recent.useSettings();
    const QList<QUrl> urls = recent.urls();
    ASSERT_EQ(urls.size(), RecentFiles::kMaxEntries);
    EXPECT_EQ(urls.at(0), QUrl(QStringLiteral("https://example.org/11.webm")));
    EXPECT_EQ(urls.at(3), QUrl(QStringLiteral("ftp://example.org/c.webm")));
    EXPECT_EQ(urls.at(4), QUrl(QStringLiteral("https://example.org:8443/a%20b.webm?x=1")));
    EXPECT_EQ(urls.at(9), QUrl(QStringLiteral("https://example.org/6.webm")));
    EXPECT_EQ(urls.count(QUrl(QStringLiteral("https://example.org/11.webm"))), 1);
    EXPECT_FALSE(RecentFiles::isMissing(urls.at(2)));
    EXPECT_TRUE(RecentFiles::isMissing(urls.at(1)));
    const QString stored = MovraPlayerX::ApplicationSettings::application().get(MovraPlayerX::kRecentFiles, QString());
    EXPECT_FALSE(stored.contains(QLatin1String("secret")));
    EXPECT_FALSE(stored.contains(QLatin1String("user")));

    recent.clear();
    RecentFiles cleared;
    cleared.useSettings();
    EXPECT_TRUE(cleared.urls().isEmpty());
}

} // namespace
