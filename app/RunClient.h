#pragma once
// The client program from start to end; its main() only calls this.

namespace keld {

int RunClient(int argc, char** argv);

} // namespace keld
