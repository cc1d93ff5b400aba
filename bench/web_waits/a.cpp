/*
 * Times n waits, paced against a running deadline or plain, and keeps their start times in stamps.
 */
#include <emscripten.h>
#include <cstdio>
extern "C" void js_wait_until(double t);
EM_JS(void, js_wait_until_impl, (double t), {});
static double clock_ms = 0, returned = 0;
static double stamps[20000];
static void delay_catchup(int ms, double cap){
  double now = emscripten_get_now();
  // Due at 100 but back at 103, an immediate 20 ms delay aims for 120, absorbing the lateness.
  clock_ms += (now - returned) + ms;
  // Lag beyond cap is dropped, not made up.
  if (now - clock_ms > cap) clock_ms = now;
  if (clock_ms > now) js_wait_until(clock_ms);
  returned = emscripten_get_now();
}
extern "C" int run(int mode, int ms, int n){
  clock_ms = returned = emscripten_get_now();
  for(int i=0;i<n;i++){
    stamps[i]=emscripten_get_now();
    if(mode==0) delay_catchup(ms, 50); else js_wait_until(emscripten_get_now()+ms);
  }
  stamps[n]=emscripten_get_now();
  return 0;
}
extern "C" double* stamps_ptr(){ return stamps; }
int main(){}
