#include "services/information.h"

#include <string>

#include "base/kept_reading.h"
#include "base/line_reader.h"

namespace vandrel {

Outcome SendInformation(Reply& reply) {
  Run& run = reply.run;
  const std::string path = run.setup.vandhome_dir + "VANDREL.REP";
  if (!run.env.file_exists(path)) {
    reply.write_line("File not found > Information");
    reply.write_apology();
    reply.write_line("The sysop has not provided the information file at this time");
    return {"File not found", TrailerSelector::List};
  }
  reply.write_line("Accepted > Information");
  reply.write_greeting();
  // The file goes out whole in one part, however long it is: its lines are
  // not counted. A file held in memory whose lines all end in CR LF, as
  // most do, goes out as it stands: written line by line, it gives the
  // same bytes.
  std::unique_ptr<platform::InputFile> file = run.env.open_read_whole(path);
  thread_local KeptReading<bool> crlf_lines;
  if (const std::string* held = file->held_bytes();
      held && crlf_lines.of(*held, [&] { return is_crlf_lines(*held); })) {
    reply.write_lines(*held);
    return {"OK", TrailerSelector::List};
  }
  LineReader lines(std::move(file));
  while (!lines.at_end()) reply.write_line(lines.read_line());
  return {"OK", TrailerSelector::List};
}

}  // namespace vandrel
