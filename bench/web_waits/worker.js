onmessage = (e) => {
  const {ms, n} = e.data;
  const sab = new Int32Array(new SharedArrayBuffer(4));
  const st = new Float64Array(n+1);
  let clock = performance.now(), returned = clock;
  for (let i=0;i<n;i++){
    st[i]=performance.now();
    let now = performance.now();
    clock += (now - returned) + ms;
    if (now - clock > 50) clock = now;
    for(;;){ now = performance.now(); if (now >= clock) break; Atomics.wait(sab, 0, 0, clock - now); }
    returned = performance.now();
  }
  st[n]=performance.now();
  postMessage(st);
};
