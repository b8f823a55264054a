/*
 * Checks text labels against a real TrueType font: how the content size follows text, font size,
 * box and outline, and what is left when the font is missing. The tests mostly compare labels with
 * each other or with their own line metrics, so few numbers depend on the face. Setters run on a
 * live label and the size is read straight after, with no frame in between, so the layout has to
 * be current as soon as a setter returns.
 */
#include <filesystem>

#include "engine/Label.h"
#include "support.h"

using namespace eng;

namespace {

const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class LabelTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skip raised in SetUp keeps the test body from running, so a machine without the font
        // reports skips, not failures.
        if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "no test font at " << kFont;
    }
    // The default zero box sets no limit on either axis, so the label takes its text's own size.
    static Label* make(const std::string& text, float size = 40, Size box = Size(0, 0)) {
        return Label::createWithTTF(text, kFont, size, box);
    }
};

TEST_F(LabelTest, SizeFollowsTextFontSizeAndLines) {
    Label* one = make("W");
    Label* three = make("WWW");
    ASSERT_TRUE(one && three);
    EXPECT_TRUE(one->isFontLoaded());
    EXPECT_GT(one->getContentSize().width, 0);
    // The factor is below 3 because widths are rounded up: if a W were 39.2 wide, the sizes would
    // be 40 and 118, less than three times 40.
    EXPECT_GT(three->getContentSize().width, 2.5f * one->getContentSize().width);
    // One line is one line height, from the face, whatever the text.
    EXPECT_GT(one->getLineHeight(), 40.0f);
    EXPECT_LT(one->getLineHeight(), 56.0f);
    EXPECT_EQ(one->getContentSize().height, std::ceil(one->getLineHeight()));
    EXPECT_EQ(three->getContentSize().height, one->getContentSize().height);

    Label* big = make("WWW", 80);
    // Both widths round up, and doubling the smaller one doubles its rounding too, by just under 2
    // at most.
    EXPECT_NEAR(big->getContentSize().width, 2 * three->getContentSize().width, 2.0f);

    three->setString("WWW\nW\n");
    // The newline at the end opens a third, empty line, which counts towards the height as well.
    EXPECT_EQ(three->getStringNumLines(), 3);
    EXPECT_EQ(three->getContentSize().height, std::ceil(3 * three->getLineHeight()));
    EXPECT_EQ(three->getContentSize().width, std::ceil(three->getLineWidths()[0]));  // the widest

    three->setString("");
    EXPECT_EQ(three->getContentSize(), Size(0, 0));
}

TEST_F(LabelTest, BoxDimensionsFixTheSizeAndWrapLongLines) {
    Label* l = Label::createWithTTF("999", kFont, 40, Size(150, 150), TextHAlignment::CENTER, TextVAlignment::CENTER);
    EXPECT_EQ(l->getContentSize(), Size(150, 150));
    l->setString("a text far too long for its box");
    EXPECT_EQ(l->getContentSize(), Size(150, 150));
    EXPECT_EQ(l->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(l->getVerticalAlignment(), TextVAlignment::CENTER);

    // Width only: wraps at spaces, height follows the lines.
    const std::string words = "one two three four five six";
    l->setString(words);
    // A zero height leaves that axis free while the width still wraps. The text is already set, so
    // the new box has to lay it out again.
    l->setDimensions(120, 0);
    ASSERT_GT(l->getStringNumLines(), 1);
    std::string joined;
    for (size_t i = 0; i < l->getLines().size(); ++i) {
        // The small excess over 120 allows for float rounding in the summed widths.
        EXPECT_LE(l->getLineWidths()[i], 120.001f) << l->getLines()[i];
        EXPECT_NE(l->getLines()[i].front(), ' ');
        // Joining with one space must rebuild the text exactly, so a wrap swallows the space it
        // breaks at and nothing else.
        joined += (i ? " " : "") + l->getLines()[i];
    }
    EXPECT_EQ(joined, words);
    EXPECT_EQ(l->getContentSize().width, 120);
    EXPECT_EQ(l->getContentSize().height, std::ceil(l->getStringNumLines() * l->getLineHeight()));

    // A word wider than the box keeps its line whole (it overflows), never split or dropped.
    l->setString("WWWWWWWWWWWW ab");
    ASSERT_EQ(l->getStringNumLines(), 2);
    EXPECT_EQ(l->getLines()[0], "WWWWWWWWWWWW");
    EXPECT_EQ(l->getLines()[1], "ab");

    // Dropping the box gives the text's own size back.
    l->setString("999");
    l->setDimensions(0, 0);
    EXPECT_EQ(l->getContentSize(), make("999")->getContentSize());
}

TEST_F(LabelTest, OutlineTakesRoomOnEverySide) {
    Label* plain = make("v1.0", 20);
    Label* l = Label::createWithTTF(TTFConfig(kFont, 20), "v1.0", TextHAlignment::CENTER);
    EXPECT_EQ(l->getContentSize(), plain->getContentSize());
    l->enableOutline(Color4B(0, 0, 0, 255), 2);
    EXPECT_EQ(l->getTTFConfig().outlineSize, 2);
    // An outline of 2 adds 2 on the left and 2 on the right, hence 4, and the same for the height.
    EXPECT_EQ(l->getContentSize().width, plain->getContentSize().width + 4);
    EXPECT_EQ(l->getContentSize().height, plain->getContentSize().height + 4);
    l->disableEffect();
    EXPECT_EQ(l->getContentSize(), plain->getContentSize());
}

TEST_F(LabelTest, MissingFontGivesALabelWithAnEstimatedSizeAndOneLogLine) {
    captureTrace();
    Label* l = Label::createWithTTF("00:00", "fonts/NoSuchFont.ttf", 40);
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->isFontLoaded());
    EXPECT_GT(l->getContentSize().width, 0);
    EXPECT_GT(l->getContentSize().height, 0);
    EXPECT_EQ(logLines(), 1u);
    EXPECT_EQ(countTraced(R"("kind":"font","name":"fonts/NoSuchFont.ttf","found":false)"), 1u);
    l->setString("00:01");  // no new request, no new line
    EXPECT_EQ(logLines(), 1u);

    make("ok");
    // A font that is found leaves a trace record too, but no log line, so the log count stays at
    // the one from the missing font.
    EXPECT_EQ(countTraced(R"("kind":"font","name":")" + kFont + R"(","found":true)"), 1u);
    EXPECT_EQ(logLines(), 1u);
}

TEST_F(LabelTest, DumpsItsTextAndKeepsItsSettings) {
    Label* l = make("Hi \"there\"", 30);
    EXPECT_EQ(l->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_STREQ(l->getTypeName(), "Label");
    EXPECT_EQ(describeJson(l), R"({"text":"Hi \"there\""})");

    l->setTextColor(Color4B(1, 2, 3, 4));
    EXPECT_EQ(l->getTextColor(), Color4B(1, 2, 3, 4));
    l->enableOutline(Color4B(9, 9, 9, 255));  // colour only: size stays 0
    EXPECT_EQ(l->getOutlineColor(), Color4B(9, 9, 9, 255));
    EXPECT_EQ(l->getTTFConfig().outlineSize, 0);
    EXPECT_EQ(l->getTTFConfig().fontFilePath, kFont);
    EXPECT_EQ(l->getTTFConfig().fontSize, 30);
    l->setAlignment(TextHAlignment::RIGHT, TextVAlignment::BOTTOM);
    EXPECT_EQ(l->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(l->getVerticalAlignment(), TextVAlignment::BOTTOM);
}

}  // namespace
