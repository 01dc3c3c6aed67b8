// Shapes of the command answers and arguments, as the native layer writes them.

export interface DetectedGame {
  readonly name: string;
  /** "Godot", "Unity" or "Unreal". */
  readonly engine: string;
  readonly path: string;
}

export interface PublishAnswer {
  readonly ok: boolean;
  readonly message: string;
  /** Platform keys uploaded, in upload order; missing means none. */
  readonly published?: readonly string[];
}

export interface NetworkReport {
  readonly online: boolean;
  readonly local_ips: readonly string[];
  readonly public_ip: string | null;
  readonly nat_type: 'open' | 'cone' | 'symmetric' | 'unknown';
  readonly cgnat: boolean;
  readonly double_nat: boolean;
  readonly upnp: boolean;
  readonly can_host: boolean;
  readonly host_ready: boolean;
  readonly needs_port_forward: boolean;
  readonly rating: number;
  readonly blockers: readonly string[];
  readonly summary: string;
  readonly advice: readonly string[];
}

export interface SystemIdentity {
  readonly os_user: string;
  readonly tailscale_ip: string;
}

export interface UploadedArtifact {
  readonly name: string;
  readonly size?: number;
  readonly url: string;
  readonly owner?: string;
}

export interface UploadSummary {
  readonly ok: boolean;
  readonly count: number;
  readonly failed: readonly string[];
  readonly files: readonly UploadedArtifact[];
}

/** One remote input event; only `kind` is required, absent and null mean the same. */
export interface RemoteControlInput {
  readonly kind: string;
  readonly x?: number | null;
  readonly y?: number | null;
  readonly button?: number | null;
  readonly dx?: number | null;
  readonly dy?: number | null;
  readonly code?: string | null;
  readonly key?: string | null;
  readonly state?: string | null;
  /** Relayed control events carry more members (id, from, modifier flags); they pass through. */
  readonly [extra: string]: unknown;
}

export interface UpdateCheck {
  readonly available: boolean;
  readonly current: string;
  readonly latest: string;
}
