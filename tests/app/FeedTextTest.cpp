// Which charset a document declares, and how its bytes come out as text in the window.
#include "feed/FeedText.h"

#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <fstream>
#include <string>

namespace {

const QString kCzech = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy");
const std::string kCzechUtf8 = kCzech.toStdString();
const std::string kCzechWindows1250 =
    "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1" "belsk\xE9 \xF3" "dy";
const std::string kCzechIso88592 =
    "P\xF8\xEDli\xB9 \xBElu\xBBou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1" "belsk\xE9 \xF3" "dy";

// Sets the character-type locale for one test and puts the previous one back.
class TCtypeLocale {
public:
    explicit TCtypeLocale(const char* name) : FPrevious(std::setlocale(LC_CTYPE, nullptr))
    {
        std::setlocale(LC_CTYPE, name);
    }
    ~TCtypeLocale() { std::setlocale(LC_CTYPE, FPrevious.c_str()); }

private:
    std::string FPrevious;
};

} // namespace

class FeedTextTest : public QObject {
    Q_OBJECT

private slots:
    void findsDeclaredCharset_data();
    void findsDeclaredCharset();
    void readsCharsetFromFileStart();
    void decodesInDeclaredCharset_data();
    void decodesInDeclaredCharset();
    void unknownCharsetFallsBackToLocale();
};

void FeedTextTest::findsDeclaredCharset_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("charset");

    QTest::newRow("double quotes")
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1250\"?><rss/>")
        << QByteArray("windows-1250");
    QTest::newRow("single quotes and blanks")
        << QByteArray("<?xml version='1.0'\r\n  encoding = 'ISO-8859-2' standalone='yes' ?>")
        << QByteArray("ISO-8859-2");
    QTest::newRow("after a byte order mark")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
        << QByteArray("UTF-8");
    QTest::newRow("no encoding") << QByteArray("<?xml version=\"1.0\"?><rss/>") << QByteArray();
    QTest::newRow("no declaration") << QByteArray("<rss version=\"2.0\"/>") << QByteArray();
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    QTest::newRow("declaration not first")
        << QByteArray("<rss/><?xml version=\"1.0\" encoding=\"windows-1250\"?>") << QByteArray();
    QTest::newRow("other instruction")
        << QByteArray("<?xml-stylesheet href=\"a.xsl\" encoding=\"x\"?>") << QByteArray();
    QTest::newRow("name inside a value")
        << QByteArray("<?xml version=\"encoding='x'\"?>") << QByteArray();
    QTest::newRow("unterminated")
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1250\"") << QByteArray();
    QTest::newRow("encoding in a later element")
        << QByteArray("<?xml version=\"1.0\"?><a encoding=\"x\"/>") << QByteArray();
}

void FeedTextTest::findsDeclaredCharset()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, charset);
    QCOMPARE(QByteArray::fromStdString(pelmora::DeclaredCharset(head.toStdString())), charset);
}

void FeedTextTest::readsCharsetFromFileStart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("feed.xml").toStdString();
    std::ofstream(path, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<rss>" << std::string(5000, 'x')
        << "</rss>";
    QCOMPARE(pelmora::ReadDeclaredCharset(path), std::string("windows-1250"));
    QCOMPARE(pelmora::ReadDeclaredCharset(dir.filePath("missing.xml").toStdString()),
             std::string());
}

void FeedTextTest::decodesInDeclaredCharset_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const auto bytes = [](const std::string& s) { return QByteArray::fromStdString(s); };
    const QString bad = QString(QChar::ReplacementCharacter);
    QTest::newRow("none means UTF-8") << QByteArray() << bytes(kCzechUtf8) << kCzech;
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << bytes(kCzechUtf8) << kCzech;
    QTest::newRow("utf8 lower case") << QByteArray("utf8") << bytes(kCzechUtf8) << kCzech;
    QTest::newRow("windows-1250") << QByteArray("windows-1250") << bytes(kCzechWindows1250)
                                  << kCzech;
    QTest::newRow("Windows-1250 capitals") << QByteArray("WINDOWS-1250")
                                           << bytes(kCzechWindows1250) << kCzech;
    QTest::newRow("ISO-8859-2") << QByteArray("ISO-8859-2") << bytes(kCzechIso88592) << kCzech;
    QTest::newRow("ISO-8859-1") << QByteArray("iso-8859-1") << QByteArray("Caf\xE9") << "Café";
    QTest::newRow("bad UTF-8 byte") << QByteArray("UTF-8") << QByteArray("a\xFF" "b")
                                    << "a" + bad + "b";
    QTest::newRow("cut UTF-8 sequence") << QByteArray() << QByteArray("ab\xC5") << "ab" + bad;
    // 0x81 and 0x98 have no character in windows-1250.
    QTest::newRow("undefined windows-1250 bytes")
        << QByteArray("windows-1250") << QByteArray("\x81" "a\x98\x9E") << bad + "a" + bad + "ž";
    QTest::newRow("bytes not ASCII") << QByteArray("US-ASCII") << QByteArray("a\xE8z")
                                     << "a" + bad + "z";
    QTest::newRow("long text") << QByteArray("windows-1250")
                               << bytes(std::string(3000, '\x9E')) << QString(3000, u'ž');
}

void FeedTextTest::decodesInDeclaredCharset()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const pelmora::TFeedTextDecoder decoder(charset.toStdString());
    QCOMPARE(QString::fromStdString(decoder.Decode(bytes.toStdString())), text);
    // The same decoder serves every cell of a feed.
    QCOMPARE(QString::fromStdString(decoder.Decode(bytes.toStdString())), text);
}

void FeedTextTest::unknownCharsetFallsBackToLocale()
{
    {
        const TCtypeLocale locale("C.UTF-8");
        const pelmora::TFeedTextDecoder decoder("x-no-such-charset");
        QCOMPARE(QString::fromStdString(decoder.Decode(kCzechUtf8)), kCzech);
    }
    {
        const TCtypeLocale locale("C");
        const pelmora::TFeedTextDecoder decoder("x-no-such-charset");
        QCOMPARE(QString::fromStdString(decoder.Decode("ab\xE8")),
                 QStringLiteral("ab") + QChar::ReplacementCharacter);
    }
}

QTEST_MAIN(FeedTextTest)
#include "FeedTextTest.moc"
