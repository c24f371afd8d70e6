// The link rule's character classes against Qt's own Unicode tables, for every code point Qt
// knows: the status bar and the opener decided in Qt exactly what the plain rule decides now.
#include "app/behaviour/LinkRule.h"

#include <QChar>
#include <QTest>

class LinkRuleTest : public QObject {
    Q_OBJECT

private slots:
    void formatCharactersAreQtsCategoryCf();
    void controlsAndBlanksAreQtsControlsAndSpaces();
};

void LinkRuleTest::formatCharactersAreQtsCategoryCf()
{
    int compared = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_NotAssigned)
            continue;
        ++compared;
        if (pelmora::IsFormatCharacter(c) != (category == QChar::Other_Format))
            QFAIL(qPrintable(QStringLiteral("U+%1").arg(unsigned(c), 4, 16, QChar(u'0'))));
    }
    QVERIFY(compared > 100000);
}

void LinkRuleTest::controlsAndBlanksAreQtsControlsAndSpaces()
{
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const bool qt = QChar::category(c) == QChar::Other_Control || QChar::isSpace(c);
        if (pelmora::IsControlOrBlank(c) != qt)
            QFAIL(qPrintable(QStringLiteral("U+%1").arg(unsigned(c), 4, 16, QChar(u'0'))));
    }
}

QTEST_APPLESS_MAIN(LinkRuleTest)
#include "LinkRuleTest.moc"
