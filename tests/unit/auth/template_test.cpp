/*
 * Checks the HTML page rendered when a login ends: its fixed structure, the escaping of the
 * message placed in its heading, and the wording shown on failure.
 */
#include "auth/template.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vl::auth {
namespace {

TEST(ResultPage, IsHtml5WithHeadingAppDivAndClosingScript) {
  std::string page = getPageTemplate().render(kLoginSucceededMessage);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u) << page;
  EXPECT_NE(page.find("<h1>Login process complete, you can now close this window</h1>"), std::string::npos);
  size_t div = page.find("<div id=\"app\"></div>");
  size_t script = page.find("<script>window.close()</script>");
  ASSERT_NE(div, std::string::npos);
  ASSERT_NE(script, std::string::npos);
  EXPECT_LT(page.find("</h1>"), div);
  EXPECT_LT(div, script);
}

TEST(ResultPage, EscapesTheMessage) {
  std::string page = getPageTemplate().render("<b>\"Tom\" & 'Jerry'</b>");
  EXPECT_NE(page.find("<h1>&lt;b&gt;&#34;Tom&#34; &amp; &#39;Jerry&#39;&lt;/b&gt;</h1>"), std::string::npos) << page;
  // The raw tag must be absent from the whole page, not merely escaped in the heading.
  EXPECT_EQ(page.find("<b>"), std::string::npos);
}

TEST(ResultPage, FailureMessageText) {
  EXPECT_NE(getPageTemplate()
                .render(kLoginFailedMessage)
                .find("<h1>Login process failed, please contact Veltrane support</h1>"),
            std::string::npos);
}

}  // namespace
}  // namespace vl::auth
