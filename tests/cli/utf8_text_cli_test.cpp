// Text in any script from a UTF-8 page to the output, with the current table: keywords asked for as they
// were typed, titles, summaries and links written exactly in csv, jsonl and UTF-8 template lines, GBK
// template lines with only what GBK lacks replaced, and file names that hold the keyword as typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"
#include "text/encoding.h"

namespace vd {
namespace {

using test::HttpReply;
using test::HttpRequest;
using test::HttpServer;
using test::run_cli;
using test::TempDir;

// Titles, keywords and summaries in the scripts users search in.
const std::vector<std::string> kScripts = {
    "Café São Paulo – ñ", "Résumé ½ №1",   "Ελληνική ιστορία", "Русский язык",
    "서울 여행",          "مرحبا بالعالم", "😀表情包",          "𠀀𠀁 𪚥 ext B",
};

// The keyword's bytes as the request carries them: letters, digits and ",-./" as they are, every other
// byte of its UTF-8 escaped.
std::string escaped(const std::string& utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : utf8) {
    if ((c >= ',' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A Bing result page of UTF-8 text: one result per script, its title and summary the script's text,
// its link https://t.test/N.
std::string bing_page() {
  std::string page = "<html><head><meta charset=\"utf-8\"></head><body><ol id=\"b_results\">";
  for (std::size_t i = 0; i < kScripts.size(); ++i) {
    page += "<li class=\"b_algo\"><h2><a href=\"https://t.test/" + std::to_string(i) + "\">" + kScripts[i] +
            "</a></h2><div class=\"b_caption\"><p>" + kScripts[i] + " …</p></div></li>";
  }
  return page + "</ol></body></html>";
}

std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> lines_of(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
    lines.push_back(text.substr(start, at - start));
  return lines;
}

class Utf8TextCli : public testing::Test {
 protected:
  Utf8TextCli() : server({.tls = test::shared_test_certificates().server_files()}) {
    EXPECT_TRUE(test::shared_test_certificates().ok()) << test::shared_test_certificates().error;
    server.otherwise([this](const HttpRequest& request) {
      if (request.path == "/search") return HttpReply::page(page);
      return HttpReply::not_found();
    });
  }

  // A run of the current table into dir, one page per keyword, every script a keyword.
  test::CliResult run(std::vector<std::string> more) {
    std::vector<std::string> all = {"--profiles",
                                    "current",
                                    "--cacert",
                                    test::shared_test_certificates().ca_certificate,
                                    "-d",
                                    dir.path(),
                                    "-w",
                                    "0",
                                    "-p",
                                    "1",
                                    "-q",
                                    "--connect-to",
                                    "www.google.com:443:127.0.0.1:" + std::to_string(server.port()),
                                    "--connect-to",
                                    "www.bing.com:443:127.0.0.1:" + std::to_string(server.port())};
    all.insert(all.end(), more.begin(), more.end());
    return run_cli(all);
  }

  // The file of the keyword (its name begins with the keyword as typed and "_").
  std::string file_of(const std::string& keyword) {
    for (const std::string& name : files_in(dir.path()))
      if (name.starts_with(keyword + "_")) return test::read_file(dir.path() + "/" + name);
    ADD_FAILURE() << "no file for " << keyword;
    return {};
  }

  std::string page = bing_page();
  TempDir dir;
  HttpServer server;
};

TEST_F(Utf8TextCli, EveryScriptReachesEachFormatAndTheFileNames) {
  const struct {
    std::vector<std::string> options;
    std::string line_end;
    // The line of result i of keyword k as the format writes it.
    std::function<std::string(const std::string& keyword, std::size_t i)> line;
  } formats[] = {
      // The template itself holds characters that GBK lacks ("😀", "½").
      {{"--format", "template", "--encoding", "utf-8", "-t", "😀 #关键词#|#标题#|#摘要#|#网址# ½"},
       "\r\n",
       [](const std::string& keyword, std::size_t i) {
         return "😀 " + keyword + "|" + kScripts[i] + "|" + kScripts[i] + " …|https://t.test/" +
                std::to_string(i) + " ½";
       }},
      {{"--format", "template", "-t", "#关键词#|#标题# ½"},
       "\r\n",
       [](const std::string& keyword, std::size_t i) {
         return utf8_to_gbk(keyword + "|" + kScripts[i] + " ½");
       }},
      {{"--format", "csv"},
       "\r\n",
       [](const std::string& keyword, std::size_t i) {
         return "\"" + keyword + "\",\"必应\",1," + std::to_string(i + 1) + ",\"" + kScripts[i] +
                "\",\"https://t.test/" + std::to_string(i) + "\",\"" + kScripts[i] + " …\"";
       }},
      {{"--format", "jsonl"},
       "\n",
       [](const std::string& keyword, std::size_t i) {
         nlohmann::ordered_json object = {{"keyword", keyword},
                                          {"engine", "必应"},
                                          {"page", 1},
                                          {"rank", i + 1},
                                          {"title", kScripts[i]},
                                          {"link", "https://t.test/" + std::to_string(i)},
                                          {"abstract", kScripts[i] + " …"}};
         return object.dump(-1, ' ', false);
       }},
  };
  for (const auto& format : formats) {
    SCOPED_TRACE(format.options[1] + " " + format.options.back());
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    std::vector<std::string> args = format.options;
    args.insert(args.end(), {"-e", "bing"});
    args.insert(args.end(), kScripts.begin(), kScripts.end());
    const std::size_t asked_before = server.request_count();
    const test::CliResult result = run(args);
    ASSERT_EQ(result.exit_status, 0) << result.err << result.out;
    EXPECT_EQ(files_in(dir.path()).size(), kScripts.size());
    for (const std::string& keyword : kScripts) {
      SCOPED_TRACE(keyword);
      std::string text = file_of(keyword);
      if (text.starts_with("\xEF\xBB\xBF")) text = text.substr(text.find("\r\n") + 2);  // csv's header
      const std::vector<std::string> lines = lines_of(text, format.line_end);
      ASSERT_EQ(lines.size(), kScripts.size());
      for (std::size_t i = 0; i < kScripts.size(); ++i) EXPECT_EQ(lines[i], format.line(keyword, i));
    }
    const std::vector<HttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size() - asked_before, kScripts.size());
    for (std::size_t k = 0; k < kScripts.size(); ++k)
      EXPECT_EQ(requests[asked_before + k].target, "/search?q=" + escaped(kScripts[k]) + "&first=1");
  }
}

// The window saves a template with characters GBK lacks in extended GBK; a run from that settings file
// writes them in UTF-8 lines, and as "?" in GBK lines.
TEST_F(Utf8TextCli, ATemplateSavedByTheWindowKeepsItsCharacters) {
  TempDir config;
  const std::string ini = config.file("verodero.ini");
  ASSERT_TRUE(
      test::write_file(ini, utf8_to_gbk("[基本]\r\n保存模板=") + utf8_to_gbk_extended("😀#标题#½") + "\r\n"));
  const struct {
    std::string encoding, line;
  } cases[] = {{"utf-8", "😀" + kScripts[0] + "½"}, {"gbk", utf8_to_gbk("😀" + kScripts[0] + "½")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    const test::CliResult result = run({"--settings", ini, "--encoding", c.encoding, "-e", "bing", "k"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(lines_of(file_of("k"), "\r\n").at(0), c.line);
  }
}

// A Google link that wraps a target whose path is Chinese: the target's UTF-8 is written as it is, not
// taken for GBK and converted a second time.
TEST_F(Utf8TextCli, AWrappedTargetKeepsItsCharacters) {
  page =
      "<html><head><meta charset=\"utf-8\"></head><body><div id=\"rso\"><div class=\"g\"><a "
      "href=\"/url?q=http://t1.test/%E4%B8%AD%E6%96%87&amp;sa=U\"><h3>中文</h3></a></div></div></body></"
      "html>";
  const std::vector<std::vector<std::string>> formats = {{"--format", "jsonl"},
                                                         {"--encoding", "utf-8", "-t", "#网址#"}};
  for (std::vector<std::string> args : formats) {
    SCOPED_TRACE(args[1]);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    args.insert(args.end(), {"-e", "google", "k"});
    const test::CliResult result = run(args);
    ASSERT_EQ(result.exit_status, 0) << result.err << result.out;
    EXPECT_NE(file_of("k").find("http://t1.test/中文"), std::string::npos) << file_of("k");
  }
}

// A resumed run knows a keyword in any script that it finished: the journal holds it as typed, with the
// file named as typed.
TEST_F(Utf8TextCli, TheJournalHoldsTheKeywordsAsTyped) {
  TempDir state;
  const std::string journal = state.file("run.jsonl");
  const std::vector<std::string> keywords = {"서울 여행", "😀表情包", "Résumé ½ №1"};
  std::vector<std::string> args = {"--journal", journal, "-e", "bing"};
  args.insert(args.end(), keywords.begin(), keywords.end());
  ASSERT_EQ(run(args).exit_status, 0);
  const std::vector<std::string> lines = lines_of(test::read_file(journal), "\n");
  ASSERT_EQ(lines.size(), keywords.size());
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    const nlohmann::json entry = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(entry["keyword"], keywords[i]);
    EXPECT_TRUE(std::filesystem::path(entry["file"].get<std::string>())
                    .filename()
                    .string()
                    .starts_with(keywords[i] + "_"))
        << entry["file"];
  }
  const std::size_t asked = server.request_count();
  args[0] = "--resume";
  const test::CliResult resumed = run(args);
  EXPECT_EQ(resumed.exit_status, 0) << resumed.err;
  EXPECT_EQ(server.request_count(), asked) << "every keyword was done";
}

// An engine whose requests carry the keyword's GBK bytes cannot be asked for a keyword with characters
// GBK lacks: it is reported, not asked for in another form; keywords GBK holds go as GBK.
TEST_F(Utf8TextCli, AKeywordTheRequestCannotCarryIsReported) {
  TempDir config;
  const std::string profiles = config.file("gbk-requests.ini");
  ASSERT_TRUE(test::write_file(profiles, "[bing]\nencode_keyword = no\n"));
  const test::CliResult result = run_cli(
      {"--profiles", profiles, "--cacert", test::shared_test_certificates().ca_certificate, "-d", dir.path(),
       "-w", "0", "-p", "1", "--connect-to", "www.bing.com:443:127.0.0.1:" + std::to_string(server.port()),
       "-e", "bing", "서울", "中文 ok"});
  EXPECT_NE(result.err.find("未采集：서울\n"), std::string::npos) << result.err;
  const std::vector<HttpRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/search?q=\xD6\xD0\xCE\xC4%20ok&first=1");
  EXPECT_EQ(files_in(dir.path()).size(), 1u) << "no file for the keyword not asked for";
}

// A folder named in any script is the folder written into.
TEST_F(Utf8TextCli, AFolderInAnyScriptIsTheFolderTyped) {
  const std::string folder = dir.path() + "/résumé😀/서울";
  const test::CliResult result = run({"-d", folder, "--format", "jsonl", "-e", "bing", "k"});
  ASSERT_EQ(result.exit_status, 0) << result.err << result.out;
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(files_in(folder).size(), 1u);
}

// A marker row in a UTF-8 run reads the page's GBK text; its entries are written as UTF-8, not taken for
// UTF-8 as they are.
TEST_F(Utf8TextCli, AMarkerRowWritesItsEntriesInUtf8) {
  TempDir config;
  const std::string profiles = config.file("markers.ini");
  ASSERT_TRUE(test::write_file(profiles, "[bing]\nmode = markers\n"));
  page =
      "<html><head><meta charset=\"utf-8\"></head><body><ol id=\"b_results\"><li class=\"b_algo\"><h2><a "
      "href=\"https://t.test/外\">外星人 <b>Café</b></a></h2></li></ol></body></html>";
  const test::CliResult result =
      run_cli({"--profiles", profiles, "--cacert", test::shared_test_certificates().ca_certificate, "-d",
               dir.path(), "-w", "0", "-p", "1", "--format", "jsonl", "--connect-to",
               "www.bing.com:443:127.0.0.1:" + std::to_string(server.port()), "-e", "bing", "外星人"});
  ASSERT_EQ(result.exit_status, 0) << result.err << result.out;
  const nlohmann::json entry = nlohmann::json::parse(lines_of(file_of("外星人"), "\n").at(0));
  EXPECT_EQ(entry["title"], "外星人 Café");
  EXPECT_EQ(entry["link"], "https://t.test/外");
}

}  // namespace
}  // namespace vd
