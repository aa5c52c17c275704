// A wrapper that forgot most calls, for the check of check_env_wrapper.sh:
// it must name each call not handed to the target, the speed hooks among
// them (open_mapped), though the file compiles as far as the check knows.
class EnvWrapper : public Env {
 public:
  std::string get_env(std::string_view name) override { return target_->get_env(name); }
  bool multiplex_silent() override { return false; }
};
