// Placeholder entry of the network module; replaced by the real module.
extern "C" int vl_net_module_placeholder() { return 0; }
