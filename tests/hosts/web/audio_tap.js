// SPDX-License-Identifier: GPL-2.0-or-later
// Loaded into the page by the tests before the page's own code (an init script; the page
// itself has no hook for it): whatever the page connects to its audio output is also
// fed to a recorder, so the tests hear what the page's audio graph renders.
(() => {
  const tap = { rate: 0, chunks: [], started: false };
  window.__skTap = tap;
  const recorder = `
    class SkTestTap extends AudioWorkletProcessor {
      process(inputs, outputs) {
        const input = inputs[0] && inputs[0][0];
        this.port.postMessage(input ? input.slice(0) : new Float32Array(128));
        return true;
      }
    }
    registerProcessor('sk-test-tap', SkTestTap);`;
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (destination, ...rest) {
    const result = connect.call(this, destination, ...rest);
    if (destination instanceof AudioDestinationNode && !tap.started) {
      tap.started = true;
      const source = this;
      const context = this.context;
      tap.rate = context.sampleRate;
      const url = URL.createObjectURL(new Blob([recorder], { type: 'text/javascript' }));
      context.audioWorklet.addModule(url).then(() => {
        const node = new AudioWorkletNode(context, 'sk-test-tap', { numberOfInputs: 1, numberOfOutputs: 1 });
        node.port.onmessage = (e) => tap.chunks.push(e.data);
        const mute = new GainNode(context, { gain: 0 });
        connect.call(source, node);
        connect.call(node, mute);
        connect.call(mute, destination);
      });
    }
    return result;
  };
})();
