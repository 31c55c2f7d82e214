// Convert-job texts: the jobs file, a queue's lines and a naming expression
// with its data string. The first byte chooses which: '0' the jobs file,
// '1' a queue, anything else a naming.
// Links: qb_organise
#include "data/data_core.h"
#include "fuzz_support.h"
#include "organise/convert_jobs.h"
#include "organise/naming.h"
#include "utils/files.h"
#include "utils/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qb::organise;
  if (size < 1) return 0;
  qb::fuzz::FuzzHost();
  qb::data::SetFileStoreMode(false);
  const std::string_view bytes = qb::fuzz::Bytes(data + 1, size - 1);
  switch (data[0]) {
    case '0': {
      TConvertJobs jobs;
      qb::utils::SaveFileBytes(jobs.GetJobsFileName(), std::string(bytes));
      qb::fuzz::Require(jobs.LoadFromXML(false));
      for (int i = 0; i < jobs.Count(); ++i) {
        const TRecConvertJob& r = jobs.GetJob(i)->Data();
        qb::fuzz::Require(r.Timeout >= 30 && r.Timeout <= 300);
        qb::fuzz::Require(r.SourceFileTypes == 0);
      }
      qb::utils::RemoveItem(jobs.GetJobsFileName(), true);
      break;
    }
    case '1': {
      TConvertJobs jobs;
      TRecConvertJob r = DefaultConvertJobRecord();
      r.JobID = 5;
      r.Name = "Fuzz";
      r.SourceDir = "C:\\In";
      TConvertJob job(r, &jobs);
      qb::utils::SaveTextFile(job.GetPathQueueList(), qb::fuzz::AsText(bytes));
      int count = 0;
      bool modified = false;
      const TRecInput input = job.GetNextInputInQueue(false, count, modified);
      // Nothing named in these lines exists: every line drops out, nothing is taken.
      qb::fuzz::Require(input.Path.empty() || qb::utils::FileExists(input.Path));
      qb::fuzz::Require(!modified);
      qb::utils::RemoveItem(job.GetPathQueueList(), true);
      break;
    }
    default: {
      const std::string text = qb::fuzz::AsText(bytes);
      TNaming naming(nullptr);
      naming.Data().Name = text;
      naming.Data().IncrementID = static_cast<int>(data[0] % 12);
      (void)naming.EvaluateNaming("C:\\In\\Scan 01.pdf", ".pdf", "C:\\In", "", "", false);
      (void)naming.GetExample();
      TNaming read(nullptr);
      read.GetValuesFromDataString(text);
      (void)read.BuildDataString();
      break;
    }
  }
  return 0;
}
