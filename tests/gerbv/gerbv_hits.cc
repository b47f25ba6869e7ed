// Prints the drill hits an independent Excellon parser (libgerbv) reads
// from a file, one per line: "<tool> <x> <y>" in millimetres, in file
// order. Drilled slots print as "<tool> <x0> <y0> <x1> <y1> slot". The
// comparison test reads this output.
#include <gerbv.h>

#include <cstdio>

namespace {

constexpr double kMillimetresPerInch = 25.4;

void PrintNet(const gerbv_net_t& net) {
  if (net.aperture_state == GERBV_APERTURE_STATE_FLASH) {
    std::printf("%d %.6f %.6f\n", net.aperture,
                net.stop_x * kMillimetresPerInch,
                net.stop_y * kMillimetresPerInch);
  } else if (net.aperture_state == GERBV_APERTURE_STATE_ON) {
    std::printf(
        "%d %.6f %.6f %.6f %.6f slot\n", net.aperture,
        net.start_x * kMillimetresPerInch, net.start_y * kMillimetresPerInch,
        net.stop_x * kMillimetresPerInch, net.stop_y * kMillimetresPerInch);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gerbv_hits FILE\n");
    return 2;
  }
  gerbv_project_t* project = gerbv_create_project();
  gerbv_open_layer_from_filename(project, argv[1]);
  if (project->last_loaded < 0 || project->file[0] == nullptr) {
    std::fprintf(stderr, "gerbv_hits: cannot read %s\n", argv[1]);
    gerbv_destroy_project(project);
    return 1;
  }
  const gerbv_image_t* image = project->file[0]->image;
  if (image->layertype != GERBV_LAYERTYPE_DRILL) {
    std::fprintf(stderr, "gerbv_hits: %s is not a drill file\n", argv[1]);
    gerbv_destroy_project(project);
    return 1;
  }
  for (const gerbv_net_t* net = image->netlist; net != nullptr;
       net = net->next) {
    PrintNet(*net);
  }
  gerbv_destroy_project(project);
  return 0;
}
