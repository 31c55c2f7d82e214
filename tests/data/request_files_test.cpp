// One processing request: building it from a profile or job, and the
// process-options and scan-options exchange files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/data_utils.h"
#include "host_fixture.h"
#include "platform/paths.h"
#include "suite/suite_env.h"

namespace qb::data {
namespace {

namespace fs = std::filesystem;

class RequestFilesTest : public qb::test::HostFixture {
 protected:
  TDataUtils& du() { return DataUtils(); }
  static fs::path Host(const std::string& windowsPath) { return qb::test::FsPath(windowsPath); }
};

TRecProcessOptions SampleRequest() {
  TRecProcessOptions r;
  r.Engine = 7;
  r.ConvertToPDF = true;
  r.Keywords = "tax; 2024";
  r.CabPath = "C:\\Cabinets\\Tax";
  r.Input.Path = "C:\\In\\scan 1.pdf";
  r.Input.JobName = "Nightly";
  r.Input.TimeStart = 45000.5;  // whole seconds survive the text
  r.Input.TimeEnd = 45000.75;
  TRecDestination d;
  d.MainDir = "D:\\Out";
  d.FileNameExp = "<date>";
  r.Destinations = {d, d};
  r.Destinations[1].Delete = true;
  TRecOutput o;
  o.Path = "D:\\Out\\a.pdf";
  o.IsSep = true;
  r.Outputs = {o};
  return r;
}

TEST_F(RequestFilesTest, ProcessOptionsFilesGoBothWays) {
  const std::string file = qb::test::TestPath("C:\\Jobs\\Requests\\deep\\Request-1.txt");
  const TRecProcessOptions request = SampleRequest();
  EXPECT_TRUE(du().ProcessOptionsToTextFile(request, file));
  ASSERT_TRUE(fs::exists(Host(file)));
  const std::string text = qb::test::ReadFile(Host(file));
  // A text file: every line ends in CR LF.
  for (const char* part : {"[ProcessOptions]\r\n", "DrawerName=\r\n\r\n[Input]\r\n",
                           "\r\n\r\n[Destination1]\r\n", "\r\n\r\n[Destination2]\r\n",
                           "\r\n\r\n[Output1]\r\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  EXPECT_EQ(du().TextFileToRecProcessOptions(file), request);

  // A folder that cannot be made: false and nothing written; a missing file reads cleared.
  qb::test::WriteFile(Host(qb::test::TestPath("C:\\Jobs\\plain")), "a file, not a folder");
  EXPECT_FALSE(du().ProcessOptionsToTextFile(request, qb::test::TestPath("C:\\Jobs\\plain\\Request.txt")));
  EXPECT_EQ(du().TextFileToRecProcessOptions(qb::test::TestPath("C:\\Jobs\\none.txt")), TRecProcessOptions{});
  EXPECT_EQ(du().TextFileToRecProcessOptions(""), TRecProcessOptions{});
}

TEST_F(RequestFilesTest, ScanOptionsFilesLeaveTheProcessOptionsOut) {
  TRecScanOptions options;
  options.DPI = 3;
  options.Profile = "Office";
  options.Bookmark = "B1";
  options.ProcessOpts.Engine = 9;
  options.FileNameList.Add("page1.tif");
  const std::string used = du().RecScanOptionsToTextFile(options, "");
  EXPECT_EQ(used, suite::GetScansDir() + "\\ScanOptions.txt");
  const std::string text = qb::test::ReadFile(Host(used));
  EXPECT_EQ(text.find("[ProcessOptions]"), std::string::npos);
  EXPECT_EQ(text.find("page1.tif"), std::string::npos);
  const TRecScanOptions back = du().TextFileToRecScanOptions(used);
  EXPECT_EQ(back.DPI, 3);
  EXPECT_EQ(back.Profile, "Office");
  EXPECT_EQ(back.ProcessOpts.Engine, 4) << "the process options read from the same text: defaults";
  EXPECT_EQ(back.FileNameList.Count(), 0);

  // A named file; a writer that fails still names the file.
  EXPECT_EQ(du().RecScanOptionsToTextFile(options, qb::test::TestPath("C:\\Scans2\\x.txt")),
            qb::test::TestPath("C:\\Scans2\\x.txt"));
  EXPECT_TRUE(fs::exists(Host(qb::test::TestPath("C:\\Scans2\\x.txt"))));
  qb::test::WriteFile(Host(qb::test::TestPath("C:\\Blocked")), "file");
  EXPECT_EQ(du().RecScanOptionsToTextFile(options, qb::test::TestPath("C:\\Blocked\\x.txt")),
            qb::test::TestPath("C:\\Blocked\\x.txt"));
  EXPECT_EQ(du().TextFileToRecScanOptions(qb::test::TestPath("C:\\Blocked\\x.txt")), TRecScanOptions{});
  // With the process options the text reads them back.
  const std::string full = du().RecScanOptionsToText(options, false);
  TRecScanOptions withOptions;
  du().TextToRecScanOptions(full, withOptions, true);
  EXPECT_EQ(withOptions.ProcessOpts.Engine, 9);
}

TEST_F(RequestFilesTest, RequestsFromProfilesAndJobs) {
  TRecOCRJob ocr;
  du().TextToRecOCRJob("", ocr, false, true);
  ocr.Engine = 2;
  ocr.LineBreakID = -3;
  ocr.SendToWord = true;
  ocr.PageLimit = 6;
  TRecProcessOptions t;
  t.ConvertToPDF = true;
  t.Timeout = 1;
  du().RecOCRJobToRecProcessOptions(ocr, t, false);
  EXPECT_TRUE(t.ConvertToPDF) << "not new: other fields stay";
  EXPECT_EQ(t.Engine, 2);
  EXPECT_EQ(t.LineBreakID, 0) << "a negative line break is raised to 0";
  EXPECT_TRUE(t.SendToWord);
  EXPECT_EQ(t.PageLimit, 6);
  EXPECT_EQ(t.Timeout, 120);
  EXPECT_TRUE(t.EmbedText);
  du().RecOCRJobToRecProcessOptions(ocr, t, true);
  EXPECT_FALSE(t.ConvertToPDF);
  EXPECT_EQ(t.RemoveBlanksThreshold, 10) << "new: the defaults of an empty text first";

  TRecConvertJob job;
  du().TextToRecConvertJob("", job, true);
  job.PagesAsDoc = 3;
  job.EnablePagesAsDoc = false;
  job.BarCodesSepDB = true;
  job.PDFCompressJPEG = 60;
  job.RemoveBlanksThreshold = 4;
  job.SkipIfOutput = true;
  job.LineBreakID = 2;
  TRecDestination d;
  d.MainDir = "E:\\";
  job.Destinations = {d};
  du().RecConvertJobToRecProcessOptions(job, t, true);
  EXPECT_EQ(t.PagesAsDoc, 0) << "pages as documents only when enabled";
  EXPECT_TRUE(t.BarCodesSepDB);
  EXPECT_EQ(t.PDFCompressJPEG, 60);
  EXPECT_EQ(t.RemoveBlanksThreshold, 4);
  EXPECT_TRUE(t.SkipIfOutput);
  EXPECT_EQ(t.LineBreakID, 2);
  EXPECT_EQ(t.Destinations, job.Destinations);
  job.EnablePagesAsDoc = true;
  du().RecConvertJobToRecProcessOptions(job, t, true);
  EXPECT_EQ(t.PagesAsDoc, 3);

  TCOMData com;
  du().TextToCOMData("", com);
  com.PDFPageSize = 8;
  com.OCRThreads = 5;
  com.OCRRemoveBlanksThreshold = 33;
  com.SeparatorsKeepPages = true;
  com.TIFForceBW = true;
  du().COMDataToRecProcessOptions(com, t);
  EXPECT_EQ(t.PDFPageSize, 8);
  EXPECT_EQ(t.OCRThreads, 5);
  EXPECT_EQ(t.RemoveBlanksThreshold, 33);
  EXPECT_TRUE(t.KeepSepPages);
  EXPECT_TRUE(t.TIFForceBW);
  EXPECT_EQ(t.PagesAsDoc, 3) << "only the common settings' fields change";
}

TEST_F(RequestFilesTest, ScanRequestsFromScanProfiles) {
  TRecScanJob scan;
  du().TextToRecScanJob("", scan, true);
  scan.Contrast = 12;
  scan.PagesAsDoc = 2;
  scan.DefaultName = "Letter";
  scan.OCRJob.Engine = 6;
  scan.OCRJob.SendToWord = true;
  TRecScanOptions o;
  o.Append = o.Prepend = o.Insert = true;
  o.InsertAfterPage = 4;
  o.Bookmark = "kept";
  o.ProcessOpts.ConvertToPDF = true;
  for (const auto& [type, tif, jpg] : {std::tuple{0, false, false}, std::tuple{1, true, false},
                                       std::tuple{2, false, true}}) {
    SCOPED_TRACE(type);
    scan.ScanType = type;
    du().RecScanJobToRecScanOptions(scan, o, false);
    EXPECT_EQ(o.IsTIF, tif);
    EXPECT_EQ(o.IsJPG, jpg);
  }
  EXPECT_FALSE(o.Append || o.Prepend || o.Insert);
  EXPECT_EQ(o.InsertAfterPage, 0);
  EXPECT_EQ(o.Bookmark, "kept");
  EXPECT_EQ(o.Contrast, 12);
  EXPECT_EQ(o.DPI, 2);
  EXPECT_EQ(o.DefaultName, "Letter");
  EXPECT_FALSE(o.ProcessOpts.ConvertToPDF) << "built new from the embedded OCR profile";
  EXPECT_EQ(o.ProcessOpts.Engine, 6);
  EXPECT_TRUE(o.ProcessOpts.SendToWord);
  EXPECT_EQ(o.ProcessOpts.PagesAsDoc, 2);
  du().RecScanJobToRecScanOptions(scan, o, true);
  EXPECT_EQ(o.Bookmark, "");
  EXPECT_EQ(o.Threshold, 128);
}

}  // namespace
}  // namespace qb::data
