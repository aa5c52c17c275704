#include "run/reply_preview.h"

#include <new>

#include "base/text.h"
#include "intake/run_loop.h"
#include "lookup/sender_name_lookup.h"
#include "platform/console_text.h"
#include "platform/error.h"
#include "reply/message_form.h"
#include "reply/message_settings.h"
#include "run/error_log.h"
#include "run/preview_env.h"
#include "run/run_record.h"
#include "setup/run_values.h"
#include "setup/setup_file.h"

namespace vandrel {
namespace {

constexpr std::string_view kFrom = "--from ";

bool holds_control(std::string_view text) {
  for (char c : text) {
    if (platform::is_control_char(c)) return true;
  }
  return false;
}

// The request as the BBS would export it: the header line, the subject, a
// routing line naming the home BBS (none for a local sender) and the end.
std::string request_text(const TryRequest& request) {
  namespace form = message_form;
  std::string text = form::header_line("REQDIR", request.sender + " $TRY");
  text.append(form::kLineEnd).append(request.subject).append(form::kLineEnd);
  if (!request.home_bbs.empty()) {
    text.append("R:000000/0000Z @:").append(request.home_bbs).append(form::kLineEnd).append(form::kLineEnd);
  }
  return text.append(form::kEndLine).append(form::kLineEnd);
}

// The sender of a preview without --from: the sysop at the BBS itself.
std::string own_call(const Setup& setup) {
  std::string call(text::trim_blanks(setup.bbs_call));
  if (call.empty() || call.find(' ') != std::string::npos || holds_control(call)) return "SYSOP";
  return call;
}

// What the preview shows, for standard output: on a terminal the control
// characters of the reply (but its line ends and tabs) are shown as ".",
// so that no file's text can steer the terminal; elsewhere it is byte for
// byte what the run would append.
class PreviewOutput {
 public:
  PreviewOutput(platform::Env& env, const std::function<void(std::string_view)>& out)
      : terminal_(env.console().is_terminal()), out_(out) {}

  void line(std::string_view text) { bytes(std::string(text) + "\n"); }
  void bytes(std::string text) {
    if (terminal_) {
      for (char& c : text) {
        if (platform::is_control_char(c) && c != '\r' && c != '\n' && c != '\t') c = '.';
      }
    }
    out_(text);
  }

 private:
  bool terminal_;
  const std::function<void(std::string_view)>& out_;
};

// The setup as start-up loads it; nothing where start-up would end with
// the setup error.
std::optional<Setup> read_setup(platform::Env& env) {
  try {
    return load_setup(env);
  } catch (const Error&) {
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}

// Answers `request` as a run would, over `preview`, and shows the reply.
void answer(PreviewEnv& preview, Setup setup, TryRequest request, PreviewOutput& out) {
  RunRecord record(preview);
  Run run{preview, {}, std::move(setup), record};
  run.values.signature_line = make_signature_line();
  if (request.sender.empty()) request.sender = own_call(run.setup);

  LineReader in(bytes_input(request_text(request)));
  NameLookup lookup = [&preview](std::string& call, std::string& name, const CallsAhead&) {
    lookup::LookupSenderName(preview, call, name);
  };
  RequestReader reader(in, lookup, [&record](std::string_view subject) { record.subject_read(subject); });
  std::optional<RequestMessage> message = reader.ReadRequest();
  if (!message) throw Error(kInputPastEndOfFile, "the request");
  MessageSettings settings = work_out_settings(run, message->ReturnAddress);
  std::string reply_file = reply_file_for(run, settings);
  preview.preview(reply_file);
  const std::string outcome(dispatch(run, *message, settings));

  out.line("--try: the reply to " + message->ReturnAddress +
           (settings.HoldReply ? ", held (HOLD in VANDPART.CFG): a run would append it to the hold file "
                               : ": a run would append it to ") +
           reply_file);
  out.bytes(preview.previewed());
  out.line("--try: the outcome is \"" + outcome +
           "\"; nothing was written (no log record, no rotation step, no reply file)");
}

}  // namespace

std::optional<TryRequest> parse_try_arguments(std::string_view arguments, std::string& why) {
  if (arguments.starts_with(' ')) arguments.remove_prefix(1);  // the blank after --try
  TryRequest request;
  size_t from = std::string_view::npos;
  if (arguments.starts_with(kFrom)) {
    from = 0;
  } else if (size_t at = arguments.rfind(" " + std::string(kFrom)); at != std::string_view::npos) {
    from = at + 1;
  }
  std::string_view sender;
  if (from != std::string_view::npos) {
    request.subject = arguments.substr(0, from == 0 ? 0 : from - 1);
    sender = arguments.substr(from + kFrom.size());
    if (sender.empty() || sender.find(' ') != std::string_view::npos || holds_control(sender)) {
      why = "--from takes one call sign, CALL or CALL@BBS, without blanks";
      return std::nullopt;
    }
    size_t at = sender.find('@');
    request.sender = sender.substr(0, at);
    if (at != std::string_view::npos) request.home_bbs = sender.substr(at + 1);
    if (request.sender.empty() || (at != std::string_view::npos && request.home_bbs.empty())) {
      why = "--from takes CALL or CALL@BBS";
      return std::nullopt;
    }
  } else if (arguments == "--from" || arguments.ends_with(" --from")) {
    why = "--from needs a call sign";
    return std::nullopt;
  } else {
    request.subject = arguments;
  }
  if (request.subject.find_first_of("\r\n") != std::string::npos) {
    why = "a subject is one line";
    return std::nullopt;
  }
  return request;
}

int try_request(platform::Env& env, std::string_view arguments,
                const std::function<void(std::string_view)>& out) {
  PreviewOutput shown(env, out);
  std::string why;
  std::optional<TryRequest> request = parse_try_arguments(arguments, why);
  if (!request) {
    shown.line("vandrel --try: " + why);
    shown.line("Usage: vandrel --try SUBJECT [--from CALL[@BBS]]");
    return 2;
  }
  PreviewEnv preview(env);
  std::optional<Setup> setup = read_setup(preview);
  if (!setup) {
    shown.line("*** Vandrel ERROR *** Can't find setup file, have you run Vandset.EXE ? ");
    shown.line("--try: VANDCONF.CFG cannot be read; vandrel --check tells why");
    return 1;
  }
  int number = 0;
  std::string detail;
  try {
    answer(preview, std::move(*setup), *request, shown);
    return 0;
  } catch (const Error& e) {
    number = e.number();
    detail = e.detail();
  } catch (const std::bad_alloc&) {
    number = kOutOfMemory;
  }
  shown.line("--try: this request would abort the run (error " + std::to_string(number) +
             (detail.empty() ? "" : ", " + detail) + ")");
  shown.line("Type of error > " + error_message_for(number, detail));
  return 1;
}

}  // namespace vandrel
