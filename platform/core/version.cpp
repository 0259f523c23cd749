namespace engine {
const char* EngineName() { return "mergetd"; }
}  // namespace engine
